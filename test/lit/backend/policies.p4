// Actions are synthesized in every control but the main deparser, and
// complex call arguments move into temporaries in the main control only.
// REQUIRES: p4-parser, p4include
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json --top4 RemoveComplexExpressions --dump %t %s 2>&1 \
// RUN:   | FileCheck --check-prefix=ERR %s
// RUN: FileCheck %s < %t/policies-0001-P4::PassManager_8_RemoveComplexExpressions.p4
// ERR: error: hdr.h.g = meta.m: not supported within a deparser on this target
// CHECK:      control C(
// CHECK-NEXT:     bit<8> tmp;
// CHECK-NEXT:     @hidden action policies{{[0-9]+}}() {
// CHECK-NEXT:         meta.m = hdr.h.f;
// CHECK-NEXT:         tmp = hdr.h.f + hdr.h.g;
// CHECK-NEXT:         note<bit<8>>(tmp);
// CHECK:      control D(
// CHECK-NEXT:     apply {
// CHECK-NEXT:         hdr.h.g = meta.m;
// CHECK-NEXT:         note<bit<8>>(hdr.h.f + meta.m);
// CHECK-NEXT:         pkt.emit<h_t>(hdr.h);
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; bit<8> g; }
struct headers_t { h_t h; }
struct metadata_t { bit<8> m; }
extern void note<T>(in T v);
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        meta.m = hdr.h.f;
        note(hdr.h.f + hdr.h.g);
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.g = meta.m;
        note(hdr.h.f + hdr.h.g);
        pkt.emit(hdr.h);
    }
}
PNA_NIC(P(), C(), D()) main;
