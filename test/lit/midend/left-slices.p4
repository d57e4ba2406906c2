// REQUIRES: p4include
// An assignment to a slice becomes one to the whole value that keeps the
// bits outside the slice; only the outermost slice of a target goes. A
// signed whole gets its value through the unsigned type of its width; the
// mask and a constant value stand for bits, the sign bit among them, so
// nothing overflows (they drew warnings naming those constants).
// RUN: rm -rf %t && mkdir -p %t
// The inner slice left on a target is one the back end refuses.
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated --excludeMidendPasses P4::StrengthReduction,P4::PassRepeated -T removeLeftSlices:1 --top4 MidEnd_.*_RemoveLeftSlices --dump %t %s 2>&1 | FileCheck --check-prefix=LOG --implicit-check-not=error: --implicit-check-not=warning: %s
// LOG-COUNT-5: Replaced
// LOG-NOT:     Replaced
// LOG:         error: Expression (bit<8>)hdr.h.w cannot be the target of an assignment
// RUN: FileCheck %s --input-file %t/left-slices-0001-P4::VESKA::PnaNicMidEnd_*_RemoveLeftSlices.p4
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; int<8> s; bit<16> w; bit<8> c; int<8> t; }
struct headers_t { h_t h; }
struct meta_t { bit<4> v; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition accept;
    }
}

// CHECK:       apply {
// CHECK-NEXT:      hdr.h.a = hdr.h.a & ~8w0xf0 | (bit<8>)meta.v << 4 & 8w0xf0;
// CHECK-NEXT:      hdr.h.c = hdr.h.c & ~8w0xff | (bit<8>)hdr.h.a << 0 & 8w0xff;
// CHECK-NEXT:      hdr.h.w[7:0] = hdr.h.w[7:0] & ~8w0xe | (bit<8>)3w5 << 1 & 8w0xe;
// CHECK-NEXT:      hdr.h.s = hdr.h.s & ~-8s0x80 | -8s0x80;
// CHECK-NEXT:      hdr.h.t = hdr.h.t & ~-8s0x10 | (int<8>)(bit<8>)meta.v << 4 & -8s0x10;
// CHECK-NEXT:      hdr.h.b = hdr.h.a[3:0] ++ meta.v;
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.a[7:4] = meta.v;
        hdr.h.c[7:0] = hdr.h.a;
        hdr.h.w[7:0][3:1] = 5;
        hdr.h.s[7:7] = 1;
        hdr.h.t[7:4] = meta.v;
        hdr.h.b = hdr.h.a[3:0] ++ meta.v;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}

PNA_NIC(P(), C(), D()) main;
