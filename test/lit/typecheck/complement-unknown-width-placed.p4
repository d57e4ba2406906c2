// REQUIRES: p4include
// The complement of a value without a width (a constructor parameter of
// type int) is refused at the operation, once, not as a message without a
// place.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
#include <pna.p4>
header h_t { bit<8> a; bit<16> c; }
struct headers_t { h_t h; }
struct meta_t { bit<8> v; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
// CHECK:      complement-unknown-width-placed.p4([[# @LINE+3]]): [--Werror=type-error] error: '~' cannot be applied to an operand with an unknown width
// CHECK-NEXT: {{^}}control Sub(inout h_t h)(int n) { apply { h.c = (bit<16>)(~n); } }
// CHECK-NEXT: {{^ +\^\^$}}
control Sub(inout h_t h)(int n) { apply { h.c = (bit<16>)(~n); } }
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    Sub(5) sub;
    apply { sub.apply(hdr.h); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;
