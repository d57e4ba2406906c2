// REQUIRES: p4-parser
// The left side of an assignment names its target before the right side
// runs: when the right side has side effects, an index read in the left side
// is computed first, and a compound assignment reads its target first, as
// the assignment it stands for does. A constant index, and any left side
// when the right side has no side effects, stay as they are.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 SideEffectOrdering --dump %t %s
// RUN: cat %t/assignment-order-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck %s
#include <core.p4>

header H { bit<8> a; }
extern bit<8> bump(inout bit<2> v);
extern bit<8> inc(inout bit<8> v);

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
        // CHECK-NEXT:  {
        // CHECK-NEXT:    tmp_0 = i;
        // CHECK-NEXT:    tmp_1 = hs[tmp_0].a;
        // CHECK-NEXT:    tmp_2 = bump(i);
        // CHECK-NEXT:    hs[tmp_0].a = tmp_1 + tmp_2;
        // CHECK-NEXT:  }
        hs[i].a += bump(i);
        // CHECK-NEXT:  {
        // CHECK-NEXT:    tmp_3 = x;
        // CHECK-NEXT:    tmp_4 = inc(x);
        // CHECK-NEXT:    x = tmp_3 |-| tmp_4;
        // CHECK-NEXT:  }
        x |-|= inc(x);
        // CHECK-NEXT:  {
        // CHECK-NEXT:    tmp_5 = x;
        // CHECK-NEXT:    tmp_6 = inc(x);
        // CHECK-NEXT:    x = tmp_5 << tmp_6;
        // CHECK-NEXT:  }
        x <<= inc(x);
        // CHECK-NEXT:  hs[i].a += x;
        // CHECK-NEXT: }
        hs[i].a += x;
    }
}

package Main();
Main() main;
