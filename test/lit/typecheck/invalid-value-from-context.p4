// REQUIRES: p4include, pna-backend
// `{#}` stored into a header or a header union (a variable's initialiser,
// an assignment, a return value, an `in` argument of a function or of an
// action, a constant, an element of a stack's or a struct's initialiser)
// takes the type of its place, and so does `{#}` compared with a header or
// a header union, or as an element of a list compared with a struct, on
// either side: the program compiles to
// what the same program with each `{#}` cast to that type gives. Either
// form is a compile-time value.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/bare.json %s 2>&1 | FileCheck --allow-empty --implicit-check-not=error: %s
// RUN: %qzm-pna -DCAST -o %t/cast.json %s
// RUN: %veska-json-check %t/bare.json
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/bare.json > %t/bare.txt
// RUN: python3 %S/../backend/Inputs/print-ops.py %t/cast.json > %t/cast.txt
// RUN: diff %t/bare.txt %t/cast.txt
// RUN: FileCheck --check-prefix=OPS %s < %t/bare.txt
// OPS: A assign_union ['u', 'ih_{{[0-9]+}}']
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
struct headers_t { h_t h; g_t g; u_t u; h_t[2] st; u_t[2] us; }
struct pair_t { h_t h; bit<8> n; }
struct outer_t { pair_t q; bit<8> m; }
struct metadata_t { pair_t s; outer_t o; }
const g_t K = INV(g_t);
bit<8> f(in g_t x) { return x.isValid() ? 8w1 : 8w2; }
g_t mk(in bit<8> v) { if (v == 0) { return INV(g_t); } g_t r = { v }; return r; }
parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.u.g); transition accept; }
}
control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    action set(in h_t x) { hdr.h.b = x.isValid() ? 8w3 : 8w4; }
    apply {
        g_t g = INV(g_t);
        hdr.h.a = f(INV(g_t)) + f(g);
        hdr.g = mk(hdr.h.b);
        set(INV(h_t));
        hdr.u = INV(u_t);
        if (hdr.h.b == 7) { hdr.g = K; }
        hdr.st = { hdr.h, INV(h_t) };
        hdr.us = { INV(u_t), hdr.u };
        pair_t p = { INV(h_t), 5 };
        hdr.g.p = p.h.isValid() ? 8w0 : p.n;
        if (hdr.h == INV(h_t)) { hdr.g.p = 1; }
        if (INV(g_t) != hdr.g) { hdr.h.b = 2; }
        if (hdr.u == INV(u_t)) { hdr.h.b = 3; }
        if (meta.s == { INV(h_t), 1 }) { hdr.h.a = 4; }
        if ({ INV(h_t), 5 } != meta.s) { hdr.h.a = 5; }
        if (meta.o == { { INV(h_t), 6 }, 7 }) { hdr.h.a = 6; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
