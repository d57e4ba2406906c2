// REQUIRES: p4-parser
// An action called directly takes a directionless argument as an in one: a
// call in it runs once, before the action and in order with the other
// arguments, and under a conditional only when its branch is taken. Without
// a side effect among the arguments they stay as they are, and so do the
// arguments of a table's actions.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 SideEffectOrdering --dump %t %s
// RUN: cat %t/directionless-action-arguments-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck %s
#include <core.p4>
header H { bit<8> a; bit<8> b; bit<8> y; }
extern bit<8> f(inout bit<8> x);
control C(inout H h) {
    action a0(bit<8> q) { }
    action a2(bit<8> q) { h.b = q; }
    action a4(bit<8> p, bit<8> q) { h.b = p; h.a = q; }
    // CHECK-LABEL: action a3() {
    // CHECK-NEXT:    bit<8> tmp;
    // CHECK-NEXT:    {
    // CHECK-NEXT:      tmp = f(h.y);
    // CHECK-NEXT:      a0(tmp);
    // CHECK-NEXT:    }
    // CHECK-NEXT:  }
    action a3() { a0(f(h.y)); }
    // CHECK:       table t {
    // CHECK:         default_action = a2(8w1);
    table t { key = { h.a : exact; } actions = { a2; a3; } default_action = a2(1); }
    apply {
        // CHECK:       apply {
        // CHECK-NEXT:    {
        // CHECK-NEXT:      if (h.a == 8w1) {
        // CHECK-NEXT:        [[M:tmp_[0-9]+]] = h.b;
        // CHECK-NEXT:      } else {
        // CHECK-NEXT:        [[F:tmp_[0-9]+]] = f(h.y);
        // CHECK-NEXT:        [[M]] = [[F]];
        // CHECK-NEXT:      }
        // CHECK-NEXT:      [[A:tmp_[0-9]+]] = [[M]];
        // CHECK-NEXT:      a2([[A]]);
        // CHECK-NEXT:    }
        a2(h.a == 1 ? h.b : f(h.y));
        // h.y is read before f writes it.
        // CHECK-NEXT:    {
        // CHECK-NEXT:      [[P:tmp_[0-9]+]] = h.y;
        // CHECK-NEXT:      [[Q:tmp_[0-9]+]] = f(h.y);
        // CHECK-NEXT:      a4([[P]], [[Q]]);
        // CHECK-NEXT:    }
        a4(h.y, f(h.y));
        // CHECK-NEXT:    a2(h.a);
        a2(h.a);
        // CHECK-NEXT:    t.apply();
        t.apply();
    }
}
control CT(inout H h);
package Pk(CT c);
Pk(C()) main;
