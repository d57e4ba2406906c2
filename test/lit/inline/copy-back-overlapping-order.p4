// REQUIRES: p4include, pna-backend
// A parser or control applied with out or inout arguments that share
// fields copies them back in argument order after its body, the last one
// winning, also where one is a slice of another or where an inout one is
// copied in before a later argument's side effect. Every field starts as
// 0xaa; what the callee writes to the arguments, in their order, and what
// the field ends as:
//   a  sub2.apply(a[7:4], a)          9, 3      0x03
//   b  sub3.apply(b[7:4], b, b[3:0])  9, 3, 5   0x05
//   c  subo.apply(c[7:4], c), out     9, 3      0x03
//   d  subr.apply(d, d[7:4])          3, 9      0x93
//   e  subm.apply(e, e, inc(g))       g+1, 3    0x03  (g becomes 0xab)
//   f  sp.apply(pkt, f[7:4], f)       9, 3      0x03  (a parser)
//   k  twice.apply(k[7:4], k)         9, 3      0x03  (one instance applied
//   l  twice.apply(l[7:4], l)         9, 3      0x03   to different arguments)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --check-prefix=WARN %s
// WARN: copy-back-overlapping-order.p4([[# @LINE+26]]): [--Wwarn=ordering] warning: hdr.h.f: 'out' argument has fields in common with hdr.h.f[7:4]
// WARN: copy-back-overlapping-order.p4([[# @LINE+47]]): [--Wwarn=ordering] warning: hdr.h.e: 'out' argument has fields in common with hdr.h.e
// RUN: %veska-json-check %t/out.json
// RUN: python3 %S/Inputs/final-values.py %t/out.json | FileCheck %s
// CHECK:      h.a 0x3
// CHECK-NEXT: h.b 0x5
// CHECK-NEXT: h.c 0x3
// CHECK-NEXT: h.d 0x93
// CHECK-NEXT: h.e 0x3
// CHECK-NEXT: h.f 0x3
// CHECK-NEXT: h.g 0xab
// CHECK-NEXT: h.k 0x3
// CHECK-NEXT: h.l 0x3
// CHECK-NOT:  {{.}}
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; bit<8> d; bit<8> e; bit<8> f; bit<8> g;
            bit<8> k; bit<8> l; }
struct hs_t { h_t h; }
struct m_t { }
bit<8> inc(inout bit<8> v) { v = v + 1; return v; }
parser Sp(packet_in pkt, inout bit<4> x, inout bit<8> y) {
    state start { x = 4w9; y = 8w3; transition accept; }
}
parser P(packet_in pkt, out hs_t hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    Sp() sp;
    state start { pkt.extract(hdr.h); sp.apply(pkt, hdr.h.f[7:4], hdr.h.f); transition accept; }
}
control Sub2(inout bit<4> x, inout bit<8> y) { apply { x = 4w9; y = 8w3; } }
control Sub3(inout bit<4> x, inout bit<8> y, inout bit<4> z) {
    apply { x = 4w9; y = 8w3; z = 4w5; }
}
control SubO(out bit<4> x, out bit<8> y) { apply { x = 4w9; y = 8w3; } }
control SubR(inout bit<8> y, inout bit<4> x) { apply { y = 8w3; x = 4w9; } }
control SubM(inout bit<8> x, out bit<8> y, in bit<8> z) { apply { x = z; y = 8w3; } }
control C(inout hs_t hdr, inout m_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Sub2() sub2;
    Sub3() sub3;
    SubO() subo;
    SubR() subr;
    SubM() subm;
    Sub2() twice;
    apply {
        sub2.apply(hdr.h.a[7:4], hdr.h.a);
        sub3.apply(hdr.h.b[7:4], hdr.h.b, hdr.h.b[3:0]);
        subo.apply(hdr.h.c[7:4], hdr.h.c);
        subr.apply(hdr.h.d, hdr.h.d[7:4]);
        subm.apply(hdr.h.e, hdr.h.e, inc(hdr.h.g));
        twice.apply(hdr.h.k[7:4], hdr.h.k);
        twice.apply(hdr.h.l[7:4], hdr.h.l);
    }
}
control D(packet_out pkt, inout hs_t hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
