// REQUIRES: p4include
// An action called from another action is replaced by a block marked
// "inlinedFrom": a fresh variable for each in, inout and out parameter
// (initialised from the argument but for out), the callee's body with the
// parameters replaced, and the copies back to the arguments. A parameter
// without direction is replaced by its argument when that names no storage,
// as a constant; else it gets a variable as an in parameter does. The
// callee's "name" annotation and a noWarn("unused") stay behind; its other
// annotations go on the block. Two calls get different variables; the
// innermost call is inlined first. A return inside a block of the callee
// ends the copied body only (the front end's return removal is left out
// here to show it).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --excludeFrontendPasses P4::RemoveReturns --top4 FrontEnd_.*_InlineActions --dump %t %s
// RUN: FileCheck %s --input-file %t/actions-0001-FrontEnd_*_InlineActions.p4
// RUN: ls %t | FileCheck --check-prefix=NAMES %s
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --top4 ActionsInliner --dump %t %s
// RUN: ls %t | FileCheck --check-prefix=DRIVER %s
#include <core.p4>
header H { bit<8> f; bit<8> g; }
control C(inout H h, inout bit<8> x) {
    @noWarn("unused") @hidden
    action c(out bit<8> o) { o = 1; }
    action b(inout bit<8> p, in bit<8> q, bit<8> r) {
        p = p + q + r;
        if (p == 0) { return; }
        c(h.g);
        p = 3;
    }
    action a() { b(h.f, x, 2); b(x, h.f, 4); }
    table t { key = { x : exact; } actions = { a; } }
    apply { t.apply(); }
}
control CT(inout H h, inout bit<8> x);
package Pk(CT c);
Pk(C()) main;

// CHECK-LABEL: control C(inout H h, inout bit<8> x) {
// CHECK-NEXT:    @name("a") action a_0() {
// CHECK-NEXT:        @inlinedFrom("b") {
// CHECK-NEXT:            @name("p") bit<8> p = h.f;
// CHECK-NEXT:            @name("q") bit<8> q = x;
// CHECK-NEXT:            bool hasReturned = false;
// CHECK-NEXT:            p = p + q + (bit<8>)8w2;
// CHECK-NEXT:            if (p == (bit<8>)0) {
// CHECK-NEXT:                hasReturned = true;
// CHECK-NEXT:            }
// CHECK-NEXT:            if (!hasReturned) {
// CHECK-NEXT:                @hidden @inlinedFrom("c") {
// CHECK-NEXT:                    @name("o") bit<8> o;
// CHECK-NEXT:                    o = (bit<8>)8w1;
// CHECK-NEXT:                    h.g = o;
// CHECK-NEXT:                }
// CHECK-NEXT:                p = (bit<8>)8w3;
// CHECK-NEXT:            }
// CHECK-NEXT:            h.f = p;
// CHECK-NEXT:        }
// CHECK-NEXT:        @inlinedFrom("b") {
// CHECK-NEXT:            @name("p") bit<8> p_1 = x;
// CHECK-NEXT:            @name("q") bit<8> q_1 = h.f;
// CHECK-NEXT:            bool hasReturned_0 = false;
// CHECK-NEXT:            p_1 = p_1 + q_1 + (bit<8>)8w4;
// CHECK:                 x = p_1;
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// The actions only called from actions are gone.
// CHECK-NOT:     action {{[bc]}}_
// CHECK:         apply {
// CHECK-NEXT:        t_0.apply();

// NAMES: actions-0001-FrontEnd_{{[0-9]+}}_InlineActions.p4

// The driver is named after the inliner's class.
// DRIVER: actions-0001-InlineActions_2_InlineDriver_P4::ActionsInliner.p4
