// REQUIRES: p4include
// A saved value is dropped when a name it reads is written, however deep in
// the value the name stands: in one expression, and in values propagated
// into later ones.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 MidEnd_.*_LocalCopyPropagation --dump %t -o %t/out.json %s
// RUN: FileCheck %s --input-file %t/copyprop-deep-reads-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; bit<16> c; bit<16> d; bit<16> x; bit<16> y; bit<16> z; }
struct headers_t { h_t h; }
struct meta_t { bit<16> unused; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    // CHECK-LABEL: apply {
    apply {
        // CHECK-NEXT: v_0 = hdr.h.a + (hdr.h.b ^ hdr.h.c + (hdr.h.d | 16w3));
        // CHECK-NEXT: hdr.h.d = 16w7;
        // CHECK-NEXT: hdr.h.x = v_0;
        bit<16> v = hdr.h.a + (hdr.h.b ^ (hdr.h.c + (hdr.h.d | 3)));
        hdr.h.d = 7;
        hdr.h.x = v;
        // CHECK-NEXT: w3_0 = (hdr.h.a + hdr.h.b ^ hdr.h.c) + 16w1;
        // CHECK-NEXT: hdr.h.y = (hdr.h.a + hdr.h.b ^ hdr.h.c) + 16w1;
        // CHECK-NEXT: hdr.h.a = 16w9;
        // CHECK-NEXT: hdr.h.z = w3_0;
        bit<16> w1 = hdr.h.a + hdr.h.b;
        bit<16> w2 = w1 ^ hdr.h.c;
        bit<16> w3 = w2 + 1;
        hdr.h.y = w3;
        hdr.h.a = 9;
        hdr.h.z = w3;
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
