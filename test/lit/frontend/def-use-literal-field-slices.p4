// REQUIRES: p4include, pna-backend
// A slice of a field of a struct or header written out in place has no
// storage of its own to read: it reads what the literal's components read,
// in a control, an action, a condition and a parser, with a constant or a
// run-time base. A component that may be uninitialised is still reported.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; }
struct S { bit<8> x; bit<8> y; }
struct headers_t { h_t h; }
struct meta_t { bit<8> m; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        meta.m = (bit<8>)((S){x = hdr.h.a, ...}).x[3:0];
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    action set() { hdr.h.c = (bit<8>)((h_t){a = hdr.h.a, b = 0, c = 0, d = 0}).a[7:4]; }
    apply {
        bit<8> u;
        hdr.h.b = (bit<8>)((S){y = hdr.h.a, x = 0}).y[2:0];
        hdr.h.d = (bit<8>)((S){y = hdr.h.b, x = 0}).y[hdr.h.a[1:0] +: 2] + meta.m;
        set();
        if (((S){x = hdr.h.a, y = hdr.h.b}).y[0:0] == 1) { hdr.h.a = 1; }
// CHECK: def-use-literal-field-slices.p4([[# @LINE+1]]): [--Wwarn=uninitialized-use] warning: u may be uninitialized
        hdr.h.a = hdr.h.a + (bit<8>)((S){x = u, y = 1}).x[1:0];
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
