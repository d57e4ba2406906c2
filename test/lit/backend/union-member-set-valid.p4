// Making one member of a header union valid makes the others invalid. The
// target's add_header changes that header only, so the others are removed
// first, in an action and in the control's own statements alike.
// REQUIRES: p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
// CHECK:      "name" : "C.use_b",
// CHECK:      "primitives" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "op" : "remove_header",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "u.a"
// CHECK:          "source_fragment" : "hdr.u.b.setValid()"
// CHECK:          "op" : "remove_header",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "u.c"
// CHECK:          "op" : "add_header",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "u.b"
// CHECK:      "primitives" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "op" : "remove_header",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "u.b"
// CHECK:          "value" : "u.c"
// CHECK:          "op" : "add_header",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "u.a"
// A plain header's setValid stays one primitive.
// CHECK:          "op" : "add_header",
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "header",
// CHECK-NEXT:         "value" : "h"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> k; }
header a_t { bit<8> x; }
header b_t { bit<16> y; }
header c_t { bit<32> z; }
header_union u_t { a_t a; b_t b; c_t c; }
struct headers_t { h_t h; u_t u; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.k) { 1: a; default: accept; }
    }
    state a { pkt.extract(hdr.u.a); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action use_b() { hdr.u.b.setValid(); hdr.u.b.y = 0xbbbb; }
    table t {
        key = { hdr.h.k: exact; }
        actions = { use_b; NoAction; }
        default_action = NoAction();
    }
    apply {
        t.apply();
        if (hdr.h.k == 2) {
            hdr.u.a.setValid();
            hdr.u.a.x = 0xaa;
            hdr.h.setValid();
        }
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.u); }
}
PNA_NIC(P(), C(), D()) main;
