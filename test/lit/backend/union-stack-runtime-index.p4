// REQUIRES: p4include, pna-backend
// An element of a stack of unions picked at run time: the validity checks
// of its members no longer fail inside the def-use analysis, the element is
// a "dereference_union_stack" of the union stack, and a member header of it
// is an "access_union_header" by the member's position, whose fields are
// read and written through "access_field".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// The write of field data (position 1) of member l (position 1) of the
// element at index i.
// CHECK:      "op" : "access_field",
// CHECK-NEXT: "left" : {
// CHECK-NEXT:   "type" : "expression",
// CHECK-NEXT:   "value" : {
// CHECK-NEXT:     "op" : "access_union_header",
// CHECK-NEXT:     "left" : {
// CHECK-NEXT:       "type" : "expression",
// CHECK-NEXT:       "value" : {
// CHECK-NEXT:         "op" : "dereference_union_stack",
// CHECK-NEXT:         "left" : {
// CHECK-NEXT:           "type" : "header_union_stack",
// CHECK-NEXT:           "value" : "opts"
// CHECK:          "right" : 1
// CHECK-NEXT:   }
// CHECK-NEXT: },
// CHECK-NEXT: "right" : 1
// CHECK:      "source_fragment" : "hdr.opts[meta.i].l.data = 24w5"
// The conditions: the element's validity, then its member s's.
// CHECK:      "conditionals" : [
// CHECK:      "op" : "valid_union",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT:   "type" : "expression",
// CHECK-NEXT:   "value" : {
// CHECK-NEXT:     "op" : "dereference_union_stack",
// CHECK:      "op" : "valid",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT:   "type" : "expression",
// CHECK-NEXT:   "value" : {
// CHECK-NEXT:     "op" : "access_union_header",
// CHECK:          "right" : 0
#include <core.p4>
#include <pna.p4>
header label_t { bit<8> value; }
header short_t { bit<8> kind; bit<8> data; }
header long_t { bit<8> kind; bit<24> data; }
header_union option_u { short_t s; long_t l; }
struct headers_t { label_t label; option_u[2] opts; }
struct meta_t { bit<1> i; bit<8> k; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.label);
        transition select(hdr.label.value) {
            1: short_option;
            default: long_option;
        }
    }
    state short_option { pkt.extract(hdr.opts.next.s); transition accept; }
    state long_option { pkt.extract(hdr.opts.next.l); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        meta.i = hdr.label.value[0:0];
        hdr.opts[meta.i].l.data = 24w5;
        if (hdr.opts[meta.i].isValid()) { meta.k = 1; }
        if (hdr.opts[meta.i].s.isValid()) { meta.k = hdr.opts[meta.i].s.data; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.label); pkt.emit(hdr.opts); }
}
PNA_NIC(P(), C(), D()) main;
