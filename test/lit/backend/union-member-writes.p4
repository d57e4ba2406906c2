// Extracting a member of a header union, and copying a header into one,
// make the other members invalid too: the target's extract and
// assign_header change the one header only. The parser removes the others
// where one may be valid (after a state that extracts it), once the
// extract has succeeded; a copy removes them after it, as it may read one
// of them. A whole union's copy is one copy, which keeps each member as
// the source has it.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
// CHECK:      "name" : "alone",
// CHECK:      "parser_ops" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "regular",
// CHECK-NEXT:         "value" : "u.b"
// The front end joins the two states of u.a and u.b into one. The removal
// follows the extract, which may stop the parser with u.a still valid.
// CHECK:      "name" : "first",
// CHECK:            "value" : "u.a"
// CHECK:          "op" : "extract"
// CHECK:            "value" : "u.b"
// CHECK-NEXT:       }
// CHECK-NEXT:     ],
// CHECK-NEXT:     "op" : "extract"
// CHECK-NEXT:   },
// CHECK-NEXT:   {
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "parameters" : [
// CHECK-NEXT:           {
// CHECK-NEXT:             "type" : "header",
// CHECK-NEXT:             "value" : "u.a"
// CHECK-NEXT:           }
// CHECK-NEXT:         ],
// CHECK-NEXT:         "op" : "remove_header"
// CHECK:      "name" : "C.copy",
// CHECK:        "op" : "assign_header",
// CHECK-NEXT:   "parameters" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "type" : "header",
// CHECK-NEXT:       "value" : "u.a"
// CHECK-NEXT:     },
// CHECK-NEXT:     {
// CHECK-NEXT:       "type" : "header",
// CHECK-NEXT:       "value" : "g"
// CHECK:        "op" : "remove_header",
// CHECK-NEXT:   "parameters" : [
// CHECK-NEXT:     {
// CHECK-NEXT:       "type" : "header",
// CHECK-NEXT:       "value" : "u.b"
// CHECK:      "name" : "C.whole",
// CHECK-NOT:    "remove_header"
// CHECK:      "name" : "
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> k; }
header x_t { bit<16> v; }
header_union u_t { x_t a; x_t b; }
struct headers_t { h_t h; x_t g; u_t u; u_t w; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.k) { 1: alone; 2: first; default: accept; }
    }
    state alone { pkt.extract(hdr.u.b); transition accept; }
    state first { pkt.extract(hdr.u.a); transition second; }
    state second { pkt.extract(hdr.u.b); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action copy() { hdr.u.a = hdr.g; }
    action whole() { hdr.w = hdr.u; }
    table t {
        key = { hdr.h.k: exact; }
        actions = { copy; whole; NoAction; }
        default_action = NoAction();
    }
    apply { t.apply(); }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.u); }
}
PNA_NIC(P(), C(), D()) main;
