// REQUIRES: p4include
// A parser applied only inside other parsers is copied from its own
// declaration into the outermost parser, with its instance inlined into
// that copy: each level's states are copied once, however long the chain.
// The middle level decides for its instance as if it were inlined into it
// first: its two calls differ, so the parameters of the innermost take
// temporaries, reset for `out` and copied back after each call; its own
// parameters are temporaries of the outer call, whose arguments alias. The
// value set and the constructor argument reach the innermost copy.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_Inline --dump %t %s
// RUN: FileCheck %s --input-file %t/nested-parser-copies-0001-FrontEnd_*_Inline.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
struct S { H a; H b; bit<8> x; bit<8> y; }
parser Q0(packet_in p, out H h, inout bit<8> v)(bit<8> k) {
    value_set<bit<8>>(4) vs;
    state start {
        p.extract(h);
        v = v + k;
        transition select(h.f) { vs : accept; default : reject; }
    }
}
parser Q1(packet_in p, inout S s, inout bit<8> w)(bit<8> k) {
    Q0(k) q;
    state start { transition select(s.a.g) { 1 : one; 2 : two; default : accept; } }
    state one { q.apply(p, s.b, w); transition accept; }
    state two { q.apply(p, s.a, s.x); transition accept; }
}
parser Q2(packet_in p, out S s) {
    Q1(3) q;
    state start { p.extract(s.a); q.apply(p, s, s.x); transition accept; }
}
parser PT(packet_in p, out S s);
package Pk(PT p);
Pk(Q2()) main;

// CHECK-NOT: parser Q0
// CHECK-NOT: parser Q1
// CHECK-LABEL: parser Q2(packet_in p, out S s) {
// CHECK-NEXT:     S s_0;
// CHECK-NEXT:     bit<8> w_0;
// CHECK-NEXT:     @name("q.h_0") H q_h_0;
// CHECK-NEXT:     @name("q.v_0") bit<8> q_v_0;
// CHECK-NEXT:     @name("q.q.vs") value_set<bit<8>>(4) q_q_vs;
// CHECK-NEXT:     state start {
// CHECK-NEXT:         p.extract<H>(s.a);
// CHECK-NEXT:         s_0 = s;
// CHECK-NEXT:         w_0 = s.x;
// CHECK-NEXT:         transition Q1_0_start;
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_0_start {
// CHECK-NEXT:         transition select(s_0.a.g) {
// CHECK-NEXT:             8w1: Q1_0_one;
// CHECK-NEXT:             8w2: Q1_0_two;
// CHECK-NEXT:             default: start_0;
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_0_one {
// CHECK-NEXT:         q_h_0.setInvalid();
// CHECK-NEXT:         q_v_0 = w_0;
// CHECK-NEXT:         transition Q1_0_Q0_0_start;
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_0_Q0_0_start {
// CHECK-NEXT:         p.extract<H>(q_h_0);
// CHECK-NEXT:         q_v_0 = q_v_0 + 8w3;
// CHECK-NEXT:         transition select(q_h_0.f) {
// CHECK-NEXT:             q_q_vs: Q1_0_one_0;
// CHECK-NEXT:             default: reject;
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_0_one_0 {
// CHECK-NEXT:         s_0.b = q_h_0;
// CHECK-NEXT:         w_0 = q_v_0;
// CHECK-NEXT:         transition start_0;
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_0_two {
// CHECK-NEXT:         q_h_0.setInvalid();
// CHECK-NEXT:         q_v_0 = s_0.x;
// CHECK-NEXT:         transition Q1_0_Q0_0_start_0;
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_0_Q0_0_start_0 {
// CHECK-NEXT:         p.extract<H>(q_h_0);
// CHECK-NEXT:         q_v_0 = q_v_0 + 8w3;
// CHECK-NEXT:         transition select(q_h_0.f) {
// CHECK-NEXT:             q_q_vs: Q1_0_two_0;
// CHECK-NEXT:             default: reject;
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT:     state Q1_0_two_0 {
// CHECK-NEXT:         s_0.a = q_h_0;
// CHECK-NEXT:         s_0.x = q_v_0;
// CHECK-NEXT:         transition start_0;
// CHECK-NEXT:     }
// CHECK-NEXT:     state start_0 {
// CHECK-NEXT:         s = s_0;
// CHECK-NEXT:         s.x = w_0;
// CHECK-NEXT:         transition accept;
// CHECK-NEXT:     }
// CHECK-NEXT: }
