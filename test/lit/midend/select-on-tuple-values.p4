// REQUIRES: p4include, pna-backend
// A select on a value of tuple type selects on the tuple's components: the
// tuple becomes a struct, and the select list names its fields before the
// retyping, so a struct never stands in the list (the type checker refused
// it there). A nested tuple is expanded component by component, as its
// label is.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 "MidEnd_.*_SimplifySelectList" --dump %t %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s --input-file %t/select-on-tuple-values-0001-P4::VESKA::PnaNicMidEnd_*_SimplifySelectList.p4
// CHECK:      transition select(hdr.h.a, [[T:t_[0-9]+]].f0, [[T]].f1) {
// CHECK-NEXT:     (8w1, 8w2, 8w3): s1;
// CHECK-NEXT:     (8w2, 8w5, 8w4): s1;
// CHECK-NEXT:     default: nested;
// CHECK:      transition select(hdr.h.b, [[U:u_[0-9]+]]_f0, [[U]]_f1.f0, [[U]]_f1.f1) {
// CHECK-NEXT:     (8w0, 8w5, 8w6, 8w7): s1;
// CHECK-NEXT:     default: accept;
#include <core.p4>
#include <pna.p4>
header H { bit<8> a; bit<8> b; }
struct hdr_t { H h; }
struct meta_t { }
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    tuple<bit<8>, tuple<bit<8>, bit<8>>> u;
    state start {
        pkt.extract(hdr.h);
        tuple<bit<8>, bit<8>> t = { hdr.h.a, hdr.h.b };
        u = { hdr.h.b, t };
        transition select(hdr.h.a, t) {
            (1, {2, 3}): s1;
            (2, {5, 4}): s1;
            default: nested;
        }
    }
    state nested {
        transition select(hdr.h.b, u) {
            (0, {5, {6, 7}}): s1;
            default: accept;
        }
    }
    state s1 { hdr.h.a = 0; transition accept; }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
