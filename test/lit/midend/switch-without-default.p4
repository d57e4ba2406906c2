// REQUIRES: p4include, pna-backend
// A switch on a value with no `default` label runs no case for a value that
// matches no label, so what a case assigns is not known after the switch:
// the copy propagation keeps the reads of meta.m and hdr.h.b below it.
// (It once took the constant of the case: every packet got 1.)
// RUN: %qzm-pna -o %t.json %s
// RUN: FileCheck %s < %t.json
// RUN: %qzm-pna -O0 -o %t.O0.json %s
// RUN: FileCheck %s < %t.O0.json
// CHECK:      "value" : ["h", "a"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "type" : "field",
// CHECK-NEXT:   "value" : ["scalars", "metadata_t.m"]
// CHECK:      "source_fragment" : "hdr.h.a = meta.m"
// CHECK:      "value" : ["h", "c"]
// CHECK-NEXT: },
// CHECK-NEXT: {
// CHECK-NEXT:   "type" : "field",
// CHECK-NEXT:   "value" : ["h", "b"]
// CHECK:      "source_fragment" : "hdr.h.c = hdr.h.b"
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct headers_t { h_t h; }
struct metadata_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { meta.m = 3; pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        switch (hdr.h.b) {
            0x22: { meta.m = 1; hdr.h.b = 1; }
        }
        hdr.h.a = meta.m;
        hdr.h.c = hdr.h.b;
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
