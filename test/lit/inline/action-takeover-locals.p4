// REQUIRES: p4include
// Inlining an action with an inout parameter declares a variable in the
// caller's block. When that caller is itself inlined by its only call, the
// declaration is rewritten while the statements that use it are taken
// over: the declaration must stay, with every use. Two chains, the second
// declared after the first: the fresh names follow the order of the calls.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --top4 FrontEnd_.*_InlineActions --dump %t %s
// RUN: FileCheck %s --input-file %t/action-takeover-locals-0001-FrontEnd_*_InlineActions.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
control C(inout H h, inout bit<8> x) {
    action x0(inout bit<8> v) { v = v + 1; }
    action y0(inout bit<8> v) { v = v + 2; }
    action x1(inout bit<8> v) { x0(v); }
    action z(inout bit<8> v) { x1(v); }
    action y1(inout bit<8> v) { y0(v); }
    action w() { z(h.f); y1(h.g); }
    table t { key = { x : exact; } actions = { w; } }
    apply { t.apply(); }
}
control CT(inout H h, inout bit<8> x);
package Pk(CT c);
Pk(C()) main;

// CHECK-LABEL: control C(inout H h, inout bit<8> x) {
// CHECK-NEXT:    @name("w") action w_0() {
// CHECK-NEXT:        @inlinedFrom("z") {
// CHECK-NEXT:            @name("v") bit<8> v_7 = h.f;
// CHECK-NEXT:            @inlinedFrom("x1") {
// CHECK-NEXT:                @name("v") bit<8> v_5 = v_7;
// CHECK-NEXT:                @inlinedFrom("x0") {
// CHECK-NEXT:                    @name("v") bit<8> v = v_5;
// CHECK-NEXT:                    v = v + 8w1;
// CHECK-NEXT:                    v_5 = v;
// CHECK-NEXT:                }
// CHECK-NEXT:                v_7 = v_5;
// CHECK-NEXT:            }
// CHECK-NEXT:            h.f = v_7;
// CHECK-NEXT:        }
// CHECK-NEXT:        @inlinedFrom("y1") {
// CHECK-NEXT:            @name("v") bit<8> v_8 = h.g;
// CHECK-NEXT:            @inlinedFrom("y0") {
// CHECK-NEXT:                @name("v") bit<8> v_6 = v_8;
// CHECK-NEXT:                v_6 = v_6 + 8w2;
// CHECK-NEXT:                v_8 = v_6;
// CHECK-NEXT:            }
// CHECK-NEXT:            h.g = v_8;
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("t") table t_0 {
