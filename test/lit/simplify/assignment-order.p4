// REQUIRES: p4-parser
// The left side of an assignment names its target before the right side
// runs: when the right side has side effects, an index read in the left side
// is computed first. A constant index, and any left side when the right side
// has no side effects, stay as they are.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 SideEffectOrdering --dump %t %s
// RUN: cat %t/assignment-order-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck %s
#include <core.p4>

header H { bit<8> a; }
extern bit<8> bump(inout bit<2> v);

control C(inout H[4] hs, inout bit<2> i, inout bit<8> x) {
    apply {
        // CHECK-LABEL: apply {
        // CHECK-NEXT:  {
        // CHECK-NEXT:    tmp = i;
        // CHECK-NEXT:    hs[tmp].a = bump(i);
        // CHECK-NEXT:  }
        hs[i].a = bump(i);
        // CHECK-NEXT:  hs[1].a = bump(i);
        hs[1].a = bump(i);
        // CHECK-NEXT:  hs[i].a = x;
        hs[i].a = x;
        // CHECK-NEXT: }
    }
}

package Main();
Main() main;
