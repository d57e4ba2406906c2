// REQUIRES: p4include
// A division or modulo that remains is refused once, where the program wrote
// it, quoted as written: copy propagation takes the quotient into the modulo
// and both into the later reads of the field, at the places of those reads;
// the inlining of a sub-control puts the caller's arguments in its operands,
// and a named constant as the divisor has the place of its declaration.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=error:
#include <core.p4>
#include <pna.p4>
header m_t { bit<8> ttl; }
struct headers_t { m_t m; }
struct meta_t { bit<8> r; bit<8> d; bit<8> q; }
const bit<8> GAIN = 250;
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.m); transition accept; }
}
control Sub(in bit<8> z, in bit<8> d, out bit<8> o) {
    apply {
        o = z / d;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action a(bit<8> v) {
        meta.r = hdr.m.ttl / meta.d;
// CHECK: division-copies.p4([[#@LINE-1]]): [--Werror=invalid] error: hdr.m.ttl / meta.d: could not evaluate expression at compilation time
// CHECK-NEXT: meta.r = hdr.m.ttl / meta.d;
// CHECK-NEXT: {{^ *}}^^^^^^^^^^^^^^^^^^{{$}}
        meta.r = meta.r % v;
// CHECK: division-copies.p4([[#@LINE-1]]): [--Werror=invalid] error: meta.r % v: could not evaluate expression at compilation time
// CHECK-NEXT: meta.r = meta.r % v;
// CHECK-NEXT: {{^ *}}^^^^^^^^^^{{$}}
        if (v == 4) { meta.r = meta.r + 1; }
    }
    table t { key = { hdr.m.ttl: exact; } actions = { a; } }
    Sub() s;
    apply {
        t.apply();
        s.apply(hdr.m.ttl, meta.d, meta.q);
        bit<8> rest = hdr.m.ttl % GAIN;
        if (rest == 0) { meta.q = 1; } else if (rest == 1) { meta.q = 2; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr); } }
PNA_NIC(P(), C(), D()) main;
// The sub-control's division comes after those of the control's action.
// CHECK: division-copies.p4([[#@LINE-27]]): [--Werror=invalid] error: z / d: could not evaluate expression at compilation time
// CHECK-NEXT: o = z / d;
// CHECK-NEXT: {{^ *}}^^^^^{{$}}
// The modulo by a named constant, read twice, comes once, quoted as written.
// CHECK: division-copies.p4([[#@LINE-11]]): [--Werror=invalid] error: hdr.m.ttl % GAIN: could not evaluate expression at compilation time
// CHECK-NEXT: bit<8> rest = hdr.m.ttl % GAIN;
// CHECK-NEXT: {{^ *}}^^^^^^^^^^^^^^^^{{$}}
