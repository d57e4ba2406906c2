// REQUIRES: p4include
// A control applied from another may exit, directly, after a condition or
// through one it applies itself: the exit leaves the caller too, so what
// the caller wrote before the call is its output and stays in the JSON,
// although a later write covers it on the paths that go on.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: FileCheck %s < %t/out.json
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct headers_t { h_t h; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control Stop() { apply { exit; } }
control StopIf(in bit<8> k) { apply { if (k == 1) { exit; } } }
control Outer(in bit<8> k) { StopIf() s; apply { s.apply(k); } }

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    StopIf() stopIf;
    Outer() outer;
    Stop() stop;
    apply {
        hdr.h.b = 8w9;
        stopIf.apply(hdr.h.a);
        hdr.h.b = 8w5;
        hdr.h.c = 8w7;
        outer.apply(hdr.h.a);
        hdr.h.c = 8w6;
        hdr.h.d = 8w3;
        stop.apply();
        hdr.h.d = 8w4;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;

// CHECK:      "actions" : [
// CHECK:        "value" : ["h", "b"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "type" : "hexstr",
// CHECK-NEXT:   "value" : "0x09"
// CHECK:        "value" : ["h", "c"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "type" : "hexstr",
// CHECK-NEXT:   "value" : "0x07"
// CHECK:        "value" : ["h", "d"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "type" : "hexstr",
// CHECK-NEXT:   "value" : "0x03"
