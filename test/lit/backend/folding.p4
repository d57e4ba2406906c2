// REQUIRES: p4include
// The back end's own lowering leaves operations with an identity operand
// (a concatenation with zeros becomes a shift or'ed with 0): its repeated
// folding reduces them, so the JSON computes no "| 0".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> x; bit<32> w; bit<32> v; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.w = hdr.h.x ++ 16w0;
        hdr.h.v = 16w0 ++ hdr.h.x;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      "actions" : [
// CHECK:        "op" : "assign",
// CHECK-NEXT:   "parameters" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "type" : "field",
// CHECK-NEXT:       "value" : ["h", "w"]
// CHECK-NOT:    "op" : "|"
// CHECK:        "source_fragment" : "hdr.h.w = {{.*}}"
// CHECK-NOT:    "op" : "|"
// CHECK:        "source_fragment" : "hdr.h.v = {{.*}}"
