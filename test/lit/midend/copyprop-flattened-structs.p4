// REQUIRES: p4include
// The fields of a nested metadata struct become members over one shared
// path when the structs are flattened (`meta._s_x0`, `meta._s_y1` over one
// `meta`): a write to one of them still drops the saved values that read
// it. Copy propagation moved reads past such writes: a struct copied to a
// local and back, and a comparison kept in a variable, read the fields
// after they were overwritten.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna --top4 MidEnd_.*_LocalCopyPropagation --dump %t -o %t/out.json %s
// RUN: FileCheck %s --input-file %t/copyprop-flattened-structs-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
#include <core.p4>
#include <pna.p4>

header h_t { bit<8> a; bit<8> b; }
header o_t { bit<8> r1; bit<8> r2; }
struct s_t { bit<8> x; bit<8> y; }
struct headers_t { h_t p; o_t o; }
struct meta_t { s_t s; h_t h; s_t t; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.p);
        meta.s = {hdr.p.a, hdr.p.b};
        meta.t = {hdr.p.b, hdr.p.a};
        meta.h = hdr.p;
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    // CHECK-LABEL: apply {
    apply {
        // The new y is computed from the old x, before x is cleared.
        s_t l = meta.s;
        l.y = l.y ^ l.x;
        l.x = 0;
        meta.s = l;
        // CHECK:      l_0.y = meta._s_y1 ^ meta._s_x0;
        // CHECK:      meta._s_x0 = 8w0;
        // CHECK-NEXT: meta._s_y1 = l_0.y;
        bool same = meta.h == hdr.p;
        meta.h.a = 9;
        // CHECK:      same_0 = {{.*}}meta._h{{[0-9]+}}.a == hdr.p.a{{.*}};
        // CHECK-NEXT: meta._h{{[0-9]+}}.a = 8w9;
        bool equal = meta.t == {1, 2};
        meta.t.y = 9;
        // CHECK:      equal_0 = meta._t_x{{[0-9]+}} == 8w1 && meta._t_y{{[0-9]+}} == 8w2;
        // CHECK-NEXT: meta._t_y{{[0-9]+}} = 8w9;
        hdr.p.a = meta.s.x;
        hdr.p.b = meta.s.y;
        hdr.o.setValid();
        hdr.o.r1 = (bit<8>)(bit<1>)same;
        hdr.o.r2 = (bit<8>)(bit<1>)equal;
        // CHECK: hdr.p.b = l_0.y;
        // CHECK: hdr.o.r1 = (bit<8>)(bit<1>)same_0;
        // CHECK: hdr.o.r2 = (bit<8>)(bit<1>)equal_0;
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
