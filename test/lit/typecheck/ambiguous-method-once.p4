// REQUIRES: p4include
// A method call that two methods of one name fit is reported as ambiguous,
// with both candidates, and not also as a call that no method matches.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: ambiguous-method-once.p4([[# @LINE+13]]): [--Werror=duplicate] error: Ambiguous method m
// CHECK: ambiguous-method-once.p4([[# @LINE+3]]): [--Werror=duplicate] error: Candidate is m
// CHECK: ambiguous-method-once.p4([[# @LINE+2]]): [--Werror=duplicate] error: Candidate is m
#include <pna.p4>
extern E { E(); void m(in bit<8> a); void m(in bit<16> a); }
header h_t { bit<8> a; }
struct headers_t { h_t h; }
struct meta_t { bit<8> v; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    E() e;
    apply { e.m(1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
