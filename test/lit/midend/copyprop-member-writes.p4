// REQUIRES: p4include
// Saved values are found through the members they read: a write drops the
// values that read what it writes, a part of it or a container of it, and
// keeps the others. A member of a header union stands for the whole union.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 MidEnd_.*_LocalCopyPropagation --dump %t -o %t/out.json %s
// RUN: FileCheck %s --input-file %t/copyprop-member-writes-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
#include <core.p4>
#include <pna.p4>

header h_t { bit<16> a; bit<16> b; }
header_union u_t { h_t v4; h_t v6; }
struct headers_t { h_t h; h_t g; h_t[2] s; u_t u; }
struct meta_t { bit<16> x; bit<16> y; bit<16> z; bit<16> w; bit<16> q; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        pkt.extract(hdr.g);
        pkt.extract(hdr.s.next);
        pkt.extract(hdr.s.next);
        pkt.extract(hdr.u.v4);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    // CHECK-LABEL: apply {
    apply {
        // Another member of the union: the value is dropped.
        // CHECK:      [[U:u_0]] = hdr.u.v4.a;
        // CHECK-NEXT: hdr.u.v6.b = 16w1;
        // CHECK-NEXT: meta.x = [[U]];
        bit<16> u = hdr.u.v4.a;
        hdr.u.v6.b = 1;
        meta.x = u;
        // The whole header that holds the field read.
        // CHECK-NEXT: [[H:h_0]] = hdr.h.a;
        // CHECK-NEXT: hdr.h = hdr.g;
        // CHECK-NEXT: meta.y = [[H]];
        bit<16> h = hdr.h.a;
        hdr.h = hdr.g;
        meta.y = h;
        // An element of a stack, written whole.
        // CHECK-NEXT: [[S:s_0]] = hdr.s[1].b;
        // CHECK-NEXT: hdr.s[1] = hdr.g;
        // CHECK-NEXT: meta.z = [[S]];
        bit<16> s = hdr.s[1].b;
        hdr.s[1] = hdr.g;
        meta.z = s;
        // Another field of the same header: the value stays.
        // CHECK-NEXT: hdr.g.b = 16w2;
        // CHECK-NEXT: meta.w = hdr.g.a;
        bit<16> k = hdr.g.a;
        hdr.g.b = 2;
        meta.w = k;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.g); pkt.emit(hdr.s); pkt.emit(hdr.u); }
}

PNA_NIC(P(), C(), D()) main;
