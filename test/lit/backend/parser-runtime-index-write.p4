// REQUIRES: p4include, pna-backend
// A parser writes a field of a stack element, and of a member of a union
// stack element, picked at run time: the parser's "set" names fields only,
// so each write is an "assign" primitive whose destination is the wrapped
// "access_field" expression, as in an action, and the file loads.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// CHECK:      "name" : "start",
// CHECK:      "op" : "primitive",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "parameters" : [
// CHECK-NEXT:       {
// CHECK-NEXT:         "type" : "expression",
// CHECK-NEXT:         "value" : {
// CHECK-NEXT:           "type" : "expression",
// CHECK-NEXT:           "value" : {
// CHECK-NEXT:             "op" : "access_field",
// CHECK-NEXT:             "left" : {
// CHECK-NEXT:               "type" : "expression",
// CHECK-NEXT:               "value" : {
// CHECK-NEXT:                 "op" : "dereference_header_stack",
// CHECK:                  "right" : 1
// CHECK:                  "value" : "0x07"
// CHECK:          "op" : "assign"
// CHECK:      "op" : "primitive",
// CHECK:                  "op" : "access_field",
// CHECK-NEXT:             "left" : {
// CHECK-NEXT:               "type" : "expression",
// CHECK-NEXT:               "value" : {
// CHECK-NEXT:                 "op" : "access_union_header",
// CHECK:                          "op" : "dereference_union_stack",
// CHECK:                  "right" : 0
// CHECK:                  "value" : "0x09"
// CHECK:          "op" : "assign"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; }
header g_t { bit<16> c; }
header_union u_t { h_t h; g_t g; }
struct headers_t { h_t first; h_t[4] s; u_t[4] u; }
struct meta_t { bit<2> i; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.first);
        pkt.extract(hdr.s.next);
        pkt.extract(hdr.u.next.h);
        meta.i = hdr.first.a[1:0];
        hdr.s[meta.i].b = 7;
        hdr.u[meta.i].h.a = 9;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t) 32w1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
