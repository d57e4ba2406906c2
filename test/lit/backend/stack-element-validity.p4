// REQUIRES: p4include, pna-backend
// The validity of a stack element: an element of a stack of unions is a
// header union, asked with "valid_union"; an element picked at run time is
// an expression, asked with "valid" (read as a value, through "b2d"). Both
// name what exists, so the NIC loads the file.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// The action reads the validity of an element picked at run time.
// CHECK:      "op" : "b2d",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT:   "type" : "expression",
// CHECK-NEXT:   "value" : {
// CHECK-NEXT:     "op" : "valid",
// CHECK-NEXT:     "left" : null,
// CHECK-NEXT:     "right" : {
// CHECK-NEXT:       "type" : "expression",
// CHECK-NEXT:       "value" : {
// CHECK-NEXT:         "op" : "dereference_header_stack",
// The conditions: a union element at a constant index, then a header
// element at a run-time index.
// CHECK:      "conditionals" : [
// CHECK:      "op" : "valid_union",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT:   "type" : "header_union",
// CHECK-NEXT:   "value" : "opts[1]"
// CHECK:      "op" : "valid",
// CHECK-NEXT: "left" : null,
// CHECK-NEXT: "right" : {
// CHECK-NEXT:   "type" : "expression",
// CHECK-NEXT:   "value" : {
// CHECK-NEXT:     "op" : "dereference_header_stack",
// CHECK-NEXT:     "left" : {
// CHECK-NEXT:       "type" : "header_stack",
// CHECK-NEXT:       "value" : "labels"
#include <core.p4>
#include <pna.p4>
header label_t { bit<8> value; }
header short_t { bit<8> kind; bit<8> data; }
header long_t { bit<8> kind; bit<24> data; }
header_union option_u { short_t s; long_t l; }
struct headers_t { label_t[2] labels; option_u[2] opts; }
struct meta_t { bit<1> i; bool seen; bit<8> k; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.labels.next);
        transition select(hdr.labels.last.value) {
            1: short_option;
            default: long_option;
        }
    }
    state short_option { pkt.extract(hdr.opts.next.s); transition accept; }
    state long_option { pkt.extract(hdr.opts.next.l); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action note() { meta.seen = hdr.labels[meta.i].isValid(); }
    table t { key = { meta.i : exact; } actions = { note; NoAction; } default_action = NoAction(); }
    apply {
        meta.i = hdr.labels[0].value[0:0];
        t.apply();
        if (hdr.opts[1].isValid()) { meta.k = 1; }
        if (hdr.labels[meta.i].isValid()) { meta.k = 2; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.labels); pkt.emit(hdr.opts); }
}
PNA_NIC(P(), C(), D()) main;
