// REQUIRES: p4-parser, p4include
// Where one branch of an if always leaves, what follows the if goes into
// the other branch: a run of such ifs nests each in the else of the one
// before, an else that has statements keeps them first, a then branch gets
// what follows when the else leaves, and a switch whose cases all leave
// counts as leaving.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 MoveToElseAfterBranch --dump %t %s
// RUN: FileCheck %s --input-file %t/move-after-branch-0001-P4::RemoveReturns_0_MoveToElseAfterBranch.p4
#include <core.p4>
extern void f(in bit<8> v);
control C(inout bit<8> x, in bit<8> s) {
    apply {
        if (s == 1) { exit; }
        f(1);
        if (s == 2) { f(2); return; }
        f(3);
        if (s == 3) { exit; } else { f(4); }
        f(5);
        if (s == 4) { f(6); } else { return; }
        f(7);
        {
            if (s == 5) { exit; }
            f(8);
        }
        switch (s) { 6: { exit; } default: { return; } }
        f(9);
    }
}
control Ct(inout bit<8> x, in bit<8> s);
package Top(Ct c);
Top(C()) main;

// CHECK-LABEL: control C(inout bit<8> x, in bit<8> s) {
// CHECK-NEXT:     apply {
// CHECK-NEXT:         if (s == 8w1) {
// CHECK-NEXT:             exit;
// CHECK-NEXT:         } else {
// CHECK-NEXT:             f(8w1);
// CHECK-NEXT:             if (s == 8w2) {
// CHECK-NEXT:                 f(8w2);
// CHECK-NEXT:                 return;
// CHECK-NEXT:             } else {
// CHECK-NEXT:                 f(8w3);
// CHECK-NEXT:                 if (s == 8w3) {
// CHECK-NEXT:                     exit;
// CHECK-NEXT:                 } else {
// CHECK-NEXT:                     f(8w4);
// CHECK-NEXT:                     f(8w5);
// CHECK-NEXT:                     if (s == 8w4) {
// CHECK-NEXT:                         f(8w6);
// CHECK-NEXT:                         f(8w7);
// CHECK-NEXT:                         if (s == 8w5) {
// CHECK-NEXT:                             exit;
// CHECK-NEXT:                         } else {
// CHECK-NEXT:                             f(8w8);
// CHECK-NEXT:                             switch (s) {
// CHECK-NEXT:                                 8w6: {
// CHECK-NEXT:                                     exit;
// CHECK-NEXT:                                 }
// CHECK-NEXT:                                 default: {
// CHECK-NEXT:                                     return;
// CHECK-NEXT:                                 }
// CHECK-NEXT:                             }
// CHECK-NEXT:                             f(8w9);
// CHECK-NEXT:                         }
// CHECK-NEXT:                     } else {
// CHECK-NEXT:                         return;
// CHECK-NEXT:                     }
// CHECK-NEXT:                 }
// CHECK-NEXT:             }
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT: }
