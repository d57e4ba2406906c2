// REQUIRES: p4include
// A division or modulo by a named constant (or by the value of a call),
// whose result a local holds and the program reads twice, is refused once,
// quoted as written: with the call's arguments, brackets around either
// operand, a comment or a line break between the operands, or a cast of
// the left operand to the type it already has, which the compiler drops.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
header m_t { bit<8> ttl; bit<8> a; }
struct headers_t { m_t m; }
struct meta_t { }
const bit<8> K = 7;
bit<8> three() { return 3; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.m); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
// CHECK-DAG: division-named-divisor-forms.p4([[#@LINE+1]]): [--Werror=invalid] error: hdr.m.ttl % three(): could not evaluate expression at compilation time
        bit<8> r1 = hdr.m.ttl % three();
// CHECK-DAG: division-named-divisor-forms.p4([[#@LINE+1]]): [--Werror=invalid] error: (hdr.m.ttl) % K: could not evaluate expression at compilation time
        bit<8> r2 = (hdr.m.ttl) % K;
// CHECK-DAG: division-named-divisor-forms.p4([[#@LINE+1]]): [--Werror=invalid] error: hdr.m.a / (K): could not evaluate expression at compilation time
        bit<8> r3 = hdr.m.a / (K);
// CHECK-DAG: division-named-divisor-forms.p4([[#@LINE+1]]): [--Werror=invalid] error: hdr.m.ttl % /* the gain */ K: could not evaluate expression at compilation time
        bit<8> r4 = hdr.m.ttl % /* the gain */ K;
// CHECK-DAG: division-named-divisor-forms.p4([[#@LINE+1]]): [--Werror=invalid] error: hdr.m.a / K: could not evaluate expression at compilation time
        bit<8> r5 = hdr.m.a /
                    K;
// CHECK-DAG: division-named-divisor-forms.p4([[#@LINE+1]]): [--Werror=invalid] error: ((bit<8>)(hdr.m.ttl)) % K: could not evaluate expression at compilation time
        bit<8> r6 = ((bit<8>)(hdr.m.ttl)) % K;
        if (r1 == 1 || r2 == 1 || r3 == 1 || r4 == 1 || r5 == 1 || r6 == 1) { hdr.m.a = 1; }
        if (r1 == 2 || r2 == 2 || r3 == 2 || r4 == 2 || r5 == 2 || r6 == 2) { hdr.m.a = 2; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr); } }
PNA_NIC(P(), C(), D()) main;
