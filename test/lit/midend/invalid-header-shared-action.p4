// An action that assigns an invalid header and is both a table's action and
// called directly: the call's inlined copy shares the invalid header with
// the action, and each body gets a variable of its own for it.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
// CHECK:      "name" : "C.clear",
// CHECK:        "op" : "remove_header",
// CHECK-NEXT:   "parameters" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "type" : "header",
// CHECK-NEXT:       "value" : "[[FIRST:ih[_0-9]*]]"
// CHECK:        "op" : "assign_header",
// CHECK:            "value" : "[[FIRST]]"
// CHECK:        "op" : "remove_header",
// CHECK-NEXT:   "parameters" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "type" : "header",
// CHECK-NEXT:       "value" : "[[SECOND:ih[_0-9]*]]"
// CHECK:        "op" : "assign_header",
// CHECK:            "value" : "[[SECOND]]"
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; bit<8> y; }
struct headers_t { a_t h0; a_t h1; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h0); pkt.extract(hdr.h1); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action clear() { hdr.h1 = (a_t){#}; }
    table t { actions = { clear; } default_action = clear(); }
    apply {
        if (hdr.h0.x == 1) { t.apply(); } else { clear(); }
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h0); pkt.emit(hdr.h1); }
}
PNA_NIC(P(), C(), D()) main;
