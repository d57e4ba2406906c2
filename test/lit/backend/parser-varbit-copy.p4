// REQUIRES: p4include, pna-backend
// A parser copies a variable-length field: "set" would copy the value and
// keep the destination's length, so the copy is an "assign_VL" primitive,
// as in an action, at every optimisation level. A whole header with a
// variable-length field is copied by "assign_header".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s < %t/out.json
// RUN: %qzm-pna -O0 -o %t/out0.json %s
// RUN: %veska-json-check %t/out0.json
// RUN: FileCheck %s < %t/out0.json
// CHECK:      "name" : "start",
// CHECK:      "op" : "extract_VL"
// CHECK:      "op" : "extract_VL"
// CHECK:      "op" : "extract_VL"
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "op" : "primitive",
// CHECK-NEXT:   "parameters" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "parameters" : [
// CHECK-NEXT:         {
// CHECK-NEXT:           "type" : "field",
// CHECK-NEXT:           "value" : ["b", "data"]
// CHECK-NEXT:         },
// CHECK-NEXT:         {
// CHECK-NEXT:           "type" : "field",
// CHECK-NEXT:           "value" : ["a", "data"]
// CHECK-NEXT:         }
// CHECK-NEXT:       ],
// CHECK-NEXT:       "op" : "assign_VL"
// CHECK:      "op" : "primitive",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "c"
// CHECK-NEXT:       },
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "a"
// CHECK-NEXT:       }
// CHECK-NEXT:     ],
// CHECK-NEXT:     "op" : "assign_header"
// CHECK:      "transitions"
// CHECK-NOT:  "op" : "set"
// CHECK:      "deparsers"
#include <core.p4>
#include <pna.p4>
header v_t { varbit<32> data; }
struct H { v_t a; v_t b; v_t c; }
struct M { }
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a, 16);
        pkt.extract(hdr.b, 8);
        pkt.extract(hdr.c, 8);
        hdr.b.data = hdr.a.data;
        hdr.c = hdr.a;
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)32w1); }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
