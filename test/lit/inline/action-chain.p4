// REQUIRES: p4include
// An action called once, from another action, and named nowhere else hands
// its body over to the call; its parameters are still replaced, in nested
// blocks too. An action that a table names as well is copied, and stays.
// Actions declared outside the control are inlined the same way.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --top4 FrontEnd_.*_InlineActions --dump %t %s
// RUN: FileCheck %s --input-file %t/action-chain-0001-FrontEnd_*_InlineActions.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
action g0(inout bit<8> v) { v = v + 3; }
action g1(inout H hh) { g0(hh.f); }
control C(inout H h, inout bit<8> x) {
    action a0(bit<8> y) {
        if (h.f == y) {
            h.g = y;
        }
        x = 1;
    }
    action a1(in bit<8> z) { a0(z); h.f = z; }
    action a2() { a1(h.g); x = x + 2; }
    action b0(bit<8> w) { h.g = w; }
    action b1() { b0(5); }
    table t { key = { x : exact; } actions = { a2; b0; b1; g1(h); } }
    apply { t.apply(); }
}
control CT(inout H h, inout bit<8> x);
package Pk(CT c);
Pk(C()) main;

// CHECK-NOT:   action g0
// CHECK-LABEL: action g1(@name("hh") inout H hh_0) {
// CHECK-NEXT:    @inlinedFrom("g0") {
// CHECK-NEXT:        @name("v") bit<8> v = hh_0.f;
// CHECK-NEXT:        v = v + 8w3;
// CHECK-NEXT:        hh_0.f = v;
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// CHECK-LABEL: control C(inout H h, inout bit<8> x) {
// CHECK-NEXT:    @name("a2") action a2_0() {
// CHECK-NEXT:        @inlinedFrom("a1") {
// CHECK-NEXT:            @name("z") bit<8> z = h.g;
// CHECK-NEXT:            @inlinedFrom("a0") {
// CHECK-NEXT:                @name("y") bit<8> y = z;
// CHECK-NEXT:                if (h.f == y) {
// CHECK-NEXT:                    h.g = y;
// CHECK-NEXT:                }
// CHECK-NEXT:                x = (bit<8>)8w1;
// CHECK-NEXT:            }
// CHECK-NEXT:            h.f = z;
// CHECK-NEXT:        }
// CHECK-NEXT:        x = x + 8w2;
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("b0") action b0_0(@name("w") bit<8> w_0) {
// CHECK-NEXT:        h.g = w_0;
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("b1") action b1_0() {
// CHECK-NEXT:        @inlinedFrom("b0") {
// CHECK-NEXT:            h.g = (bit<8>)8w5;
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("t") table t_0 {
