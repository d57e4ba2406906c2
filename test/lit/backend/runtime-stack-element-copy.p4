// REQUIRES: p4include, pna-backend
// A whole element of a stack picked at run time, as the target of a copy,
// is an operand in the wrapped form of every expression ({"type":
// "expression", "value": {"type": "expression", "value": {"op": ...}}}),
// as it is as the source of one; the NIC loads the file.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// CHECK:      "op" : "assign_header",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "expression",
// CHECK-NEXT:     "value" : {
// CHECK-NEXT:       "type" : "expression",
// CHECK-NEXT:       "value" : {
// CHECK-NEXT:         "op" : "dereference_header_stack",
// CHECK:      "source_fragment" : "hdr.tags[meta.i] = hdr.spare"
// CHECK:      "op" : "assign_header",
// CHECK-NEXT: "parameters" : [
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "header",
// CHECK-NEXT:     "value" : "spare"
// CHECK-NEXT:   },
// CHECK-NEXT:   {
// CHECK-NEXT:     "type" : "expression",
// CHECK-NEXT:     "value" : {
// CHECK-NEXT:       "type" : "expression",
// CHECK-NEXT:       "value" : {
// CHECK-NEXT:         "op" : "dereference_header_stack",
#include <core.p4>
#include <pna.p4>
header tag_t { bit<8> kind; bit<8> value; }
struct headers_t { tag_t[3] tags; tag_t spare; }
struct meta_t { bit<2> i; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.tags.next);
        pkt.extract(hdr.spare);
        meta.i = hdr.spare.value[1:0];
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.tags[meta.i] = hdr.spare;
        hdr.spare = hdr.tags[meta.i + 1];
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.tags); pkt.emit(hdr.spare); }
}
PNA_NIC(P(), C(), D()) main;
