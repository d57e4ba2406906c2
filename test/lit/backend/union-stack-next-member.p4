// REQUIRES: p4include, pna-backend
// A member of a union in a stack extracted through next may be that member
// of any element: a later extract of another member of an element, at a
// constant index, makes it invalid there, as for a union outside a stack.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/../normalise/Inputs/print-states.py %t/out.json | FileCheck %s
// CHECK: main_parser start extract(us.b) -> accept second
// CHECK: main_parser second extract(us[0].a) remove_header(us[0].b) extract(us[1].a) remove_header(us[1].b) -> accept
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> v; }
header b_t { bit<16> v; }
header_union u_t { a_t a; b_t b; }
struct headers_t { u_t[2] us; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.us.next.b);
        transition select(hdr.us[0].b.v) { 0: accept; default: second; }
    }
    state second {
        pkt.extract(hdr.us[0].a);
        pkt.extract(hdr.us[1].a);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
