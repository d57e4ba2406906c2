// REQUIRES: p4include, pna-backend
// A field of a stack element picked at run time is read through
// "access_field" with the field's position in its header, whatever the
// field's place; fields read through a constant index keep their names.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<16> b; bit<8> c; }
struct headers_t { h_t[4] h; }
struct meta_t { bit<2> i; bit<8> u; bit<16> v; bit<8> w; bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h.next); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action pick() {
        meta.u = hdr.h[meta.i].a;
        meta.v = hdr.h[meta.i].b;
        meta.w = hdr.h[meta.i].c;
        meta.x = hdr.h[1].c;
    }
    table t { key = { meta.i : exact; } actions = { pick; NoAction; } default_action = NoAction(); }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.h); } }
PNA_NIC(P(), C(), D()) main;

// CHECK:      "name" : "C.pick",
// CHECK:      "value" : ["scalars", "meta_t.u"]
// CHECK:      "op" : "access_field",
// CHECK:      "op" : "dereference_header_stack",
// CHECK:      "value" : ["scalars", "meta_t.i"]
// CHECK:      "right" : 0
// CHECK:      "value" : ["scalars", "meta_t.v"]
// CHECK:      "op" : "access_field",
// CHECK:      "right" : 1
// CHECK:      "value" : ["scalars", "meta_t.w"]
// CHECK:      "op" : "access_field",
// CHECK:      "right" : 2
// CHECK:      "value" : ["scalars", "meta_t.x"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "type" : "field",
// CHECK-NEXT:   "value" : ["h[1]", "c"]
