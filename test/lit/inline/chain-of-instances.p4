// REQUIRES: p4include
// Chains of parser and control instances, three and four deep, are inlined
// in one walk: each container receives its callee's copy before the walk
// reaches the containers that copy it in turn. A state of the middle parser
// that applies the innermost one is split, and the transitions of the copy
// lead to the pieces; the control chain keeps a constructor argument and
// the temporaries of an aliased call.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_Inline --dump %t %s
// RUN: FileCheck %s --input-file %t/chain-of-instances-0001-FrontEnd_*_Inline.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
struct S { H a; H b; }
parser Q0(packet_in p, inout S s) {
    state start { p.extract(s.b); transition accept; }
}
parser Q1(packet_in p, inout S s) {
    Q0() q;
    state start { transition select(s.a.g) { 1 : sub; default : accept; } }
    state sub { q.apply(p, s); transition accept; }
}
parser Q2(packet_in p, out S s) {
    Q1() q;
    state start { p.extract(s.a); q.apply(p, s); transition accept; }
}
control L(inout bit<8> x)(bit<8> k) {
    table t { key = { x : exact; } actions = { NoAction; } }
    apply { t.apply(); x = x + k; }
}
control M(inout bit<8> x, out bit<8> y) {
    L(2) l;
    apply { l.apply(x); y = x; }
}
control N(inout bit<8> x) {
    M() m;
    apply { m.apply(x, x); }
}
control T(inout S s) {
    N() n;
    apply { n.apply(s.a.f); }
}
parser PT(packet_in p, out S s);
control CT(inout S s);
package Pk(PT p, CT c);
Pk(Q2(), T()) main;

// CHECK-LABEL: parser Q2(packet_in p, out S s) {
// CHECK-NEXT:     state start {
// CHECK-NEXT:         p.extract<H>(s.a);
// CHECK-NEXT:         transition Q1_start;
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_start {
// CHECK-NEXT:         transition select(s.a.g) {
// CHECK-NEXT:             8w1: Q1_sub;
// CHECK-NEXT:             default: start_0;
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_sub {
// CHECK-NEXT:         transition Q1_Q0_start;
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_Q0_start {
// CHECK-NEXT:         p.extract<H>(s.b);
// CHECK-NEXT:         transition Q1_sub_0;
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_sub_0 {
// CHECK-NEXT:         transition start_0;
// CHECK-NEXT:     }
// CHECK-NEXT:     state start_0 {
// CHECK-NEXT:         transition accept;
// CHECK-NEXT:     }
// CHECK-NEXT: }
// CHECK-LABEL: control T(inout S s) {
// CHECK-NEXT:     @name("n.x_0") bit<8> n_x_0;
// CHECK-NEXT:     @name("n.y_0") bit<8> n_y_0;
// CHECK-NEXT:     @name("n.m.l.t") table n_m_l_t {
// CHECK-NEXT:         key = {
// CHECK-NEXT:             n_x_0: exact @name("x");
// CHECK-NEXT:         }
// CHECK:          apply {
// CHECK-NEXT:         {
// CHECK-NEXT:             {
// CHECK-NEXT:                 n_x_0 = s.a.f;
// CHECK-NEXT:                 {
// CHECK-NEXT:                     n_m_l_t.apply();
// CHECK-NEXT:                     n_x_0 = n_x_0 + 8w2;
// CHECK-NEXT:                 }
// CHECK-NEXT:                 n_y_0 = n_x_0;
// CHECK-NEXT:                 s.a.f = n_x_0;
// CHECK-NEXT:                 s.a.f = n_y_0;
// CHECK-NEXT:             }
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT: }
