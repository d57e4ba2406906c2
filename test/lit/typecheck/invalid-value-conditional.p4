// REQUIRES: p4include, pna-backend
// A conditional whose alternatives are both `{#}` takes its header type
// from where it goes, as `{#}` alone does (an assignment, a variable's
// initialiser, a return value, an `in` argument of a function or of an
// action, a header union, a comparison), and `{#}` beside a header takes the
// type of the other alternative: the program compiles to what the same
// program with each `{#}` cast to that type gives.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/bare.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %qzm-pna -DCAST -o %t/cast.json %s
// RUN: %veska-json-check %t/bare.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/bare.json > %t/bare.txt
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/cast.json > %t/cast.txt
// RUN: diff %t/bare.txt %t/cast.txt
// CHECK-NOT: Compiler Bug
#include <core.p4>
#include <pna.p4>
#if defined(CAST)
#define INV(T) (T){#}
#else
#define INV(T) {#}
#endif
header h_t { bit<8> a; bit<8> b; }
header g_t { bit<8> p; }
header_union u_t { h_t h; g_t g; }
struct headers_t { h_t h; g_t g; u_t u; }
struct metadata_t { bit<8> m; }
bit<8> f(in g_t x) { return x.isValid() ? 8w1 : 8w2; }
g_t mk(in bool c) { return c ? INV(g_t) : INV(g_t); }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.g); pkt.extract(hdr.u.g); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(in h_t x) { meta.m = x.isValid() ? 8w3 : 8w4; }
    apply {
        bool c = hdr.h.a == 1;
        g_t g = c ? INV(g_t) : INV(g_t);
        hdr.u = c ? INV(u_t) : INV(u_t);
        meta.m = f(hdr.h.b == 2 ? INV(g_t) : INV(g_t)) + f(g);
        set(hdr.h.b == 3 ? INV(h_t) : INV(h_t));
        if (hdr.g == (c ? INV(g_t) : INV(g_t))) { meta.m = 5; }
        hdr.g = hdr.h.b == 6 ? INV(g_t) : hdr.g;
        hdr.g = hdr.h.b == 7 ? mk(c) : INV(g_t);
        hdr.h = c ? INV(h_t) : (hdr.h.b == 8 ? hdr.h : INV(h_t));
        hdr.h = hdr.h.b == 9 ? INV(h_t) : (c ? INV(h_t) : INV(h_t));
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
