// REQUIRES: p4include
// A call of an extern function becomes a primitive named after it, with
// "parameters" before "source_info" as in every other primitive.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

struct headers_t { }
struct meta_t { bit<8> m; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)1); meta.m = 1; }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      "op" : "send_to_port",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "hexstr",
// CHECK-NEXT:     "value" : "0x00000001"
// CHECK-NEXT:   }
// CHECK-NEXT: ],
// CHECK-NEXT: "source_info" : {
// CHECK-NEXT:   "filename" : "extern-function-primitive.p4",
// CHECK-NEXT:   "line" : 20,
// CHECK-NEXT:   "column" : 12,
// CHECK-NEXT:   "source_fragment" : "send_to_port((PortId_t)1)"
// CHECK-NEXT: }
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT: "op" : "assign",
// CHECK-NEXT: "parameters" : [
