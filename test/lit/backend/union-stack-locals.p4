// A header union or header stack local that stays in the lowered program
// (here the copies of a union and of a stack passed to functions) gets its
// member or element instances and its union or stack entry under its own
// name, as a header or struct local does, so that its references name an
// instance.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import pipeline_check; print(*pipeline_check.check(open(sys.argv[2], 'rb').read()))" %S/../programs/Inputs %t/out.json \
// RUN:   | FileCheck --allow-empty --check-prefix=SOUND %s
// SOUND-NOT: {{.}}
// RUN: FileCheck %s < %t/out.json
// CHECK:      "name" : "labels_1[0]",
// CHECK:      "name" : "labels_1[1]",
// CHECK:      "name" : "option_1.one",
// CHECK:      "name" : "option_1.two",
// CHECK:      "header_stacks" : [
// CHECK:      "name" : "labels_1",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "header_type" : "label_t",
// CHECK:      "header_unions" : [
// CHECK:      "name" : "option_1",
// CHECK-NEXT: "id" : 1,
// CHECK-NEXT: "union_type" : "option_u",
#include <core.p4>
#include <pna.p4>

header one_t { bit<8> tag; bit<8> value; }
header two_t { bit<8> tag; bit<16> value; }
header_union option_u { one_t one; two_t two; }
header label_t { bit<8> value; }
struct headers_t {
    option_u     option;
    label_t[2]   labels;
}
struct metadata_t { bit<16> value; bit<8> label; }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.labels.next);
        transition select(hdr.labels.last.value) {
            1: one;
            default: two;
        }
    }
    state one { pkt.extract(hdr.option.one); transition accept; }
    state two { pkt.extract(hdr.option.two); transition accept; }
}

// Copies of a union and of a stack are the parameters of these two.
bit<16> option_value(in option_u option) {
    if (option.one.isValid()) {
        return (bit<16>)option.one.value;
    }
    return option.two.value;
}
bit<8> top_label(in label_t[2] labels) {
    return labels[0].isValid() ? labels[0].value : labels[1].value;
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        meta.value = option_value(hdr.option);
        meta.label = top_label(hdr.labels);
        hdr.labels[0].value = meta.label |+| (bit<8>)meta.value;
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.labels); pkt.emit(hdr.option); }
}
PNA_NIC(P(), C(), D()) main;
