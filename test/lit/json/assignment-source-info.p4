// REQUIRES: p4include, pna-backend
// An assignment's source_info starts at its left-hand side, also when its
// value is a constant or an enum member declared elsewhere in the file: the
// declaration's place is no part of the statement.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: sed -E 's#"filename" : "[^"]*/#"filename" : "#' %t/out.json | FileCheck %s
#include <core.p4>
#include <pna.p4>

const bit<8> K = 3;
enum bit<8> Verdict { ALLOW = 1, DENY = 2 }
header h_t { bit<8> a; bit<8> b; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action deny() { hdr.h.b = Verdict.DENY; }
    table t { key = { hdr.h.a : exact; } actions = { deny; NoAction; } default_action = NoAction(); }
    apply {
        t.apply();
        if (hdr.h.b == 1) {
            hdr.h.a = K;
        }
        hdr.h.b = hdr.h.b + 1;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      "name" : "C.deny",
// CHECK:        "op" : "assign",
// CHECK:        "source_info" : {
// CHECK-NEXT:     "filename" : "assignment-source-info.p4",
// CHECK-NEXT:     "line" : [[@LINE-22]],
// CHECK-NEXT:     "column" : 20,
// CHECK-NEXT:     "source_fragment" : "hdr.h.b ="
// CHECK:        "op" : "assign",
// CHECK:        "source_info" : {
// CHECK-NEXT:     "filename" : "assignment-source-info.p4",
// CHECK-NEXT:     "line" : [[@LINE-23]],
// CHECK-NEXT:     "column" : 12,
// CHECK-NEXT:     "source_fragment" : "hdr.h.a ="
// An operand in its place still widens the range to the whole statement.
// CHECK:        "op" : "assign",
// CHECK:        "source_info" : {
// CHECK-NEXT:     "filename" : "assignment-source-info.p4",
// CHECK-NEXT:     "line" : [[@LINE-28]],
// CHECK-NEXT:     "column" : 8,
// CHECK-NEXT:     "source_fragment" : "hdr.h.b = hdr.h.b + 1"

