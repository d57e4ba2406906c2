// REQUIRES: p4include
// Each direct action call of a control body becomes the apply of a new
// hidden table: the arguments of the leading parameters with a direction
// go to its actions list, and its constant default action is the whole
// call, so that the type rules accept it. Calls inside actions stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses Inline,InlineActions,LocalizeAllActions,RemoveActionParameters,InlineFunctions --top4 "MidEnd_.*_MoveActionsToTables" --dump %t %s 2>&1 | FileCheck --allow-empty --check-prefix=DIAG %s
// DIAG-NOT: {{.}}
// RUN: FileCheck %s --input-file %t/move-actions-to-tables-0001-P4::VESKA::PnaNicMidEnd_*_MoveActionsToTables.p4
#include <core.p4>
control C(inout bit<8> x, inout bit<8> y) {
    action a(inout bit<8> v, bit<8> d) { v = d; }
    action b() { x = y; }
    action c(bit<8> d, bit<8> e) { x = d + e; }
    action o(out bit<8> v, in bit<8> w) { v = w; }
    action outer() { b(); }
    apply {
        a(x, 5);
        b();
        a(y, 7);
        c(1, 2);
        o(x, y);
        outer();
    }
}
// CHECK:      action outer_0() {
// CHECK-NEXT:     b_0();
// CHECK-NEXT: }
// CHECK-NEXT: @hidden table tbl_a_0 {
// CHECK-NEXT:     actions = {
// CHECK-NEXT:         a_0(x);
// CHECK-NEXT:     }
// CHECK-NEXT:     const default_action = a_0(x, 8w5);
// CHECK-NEXT: }
// CHECK-NEXT: @hidden table tbl_b_0 {
// CHECK-NEXT:     actions = {
// CHECK-NEXT:         b_0();
// CHECK-NEXT:     }
// CHECK-NEXT:     const default_action = b_0();
// CHECK-NEXT: }
// A table is named after the action as it is named now (a_0); the second
// call of a gets a table of its own.
// CHECK-NEXT: @hidden table tbl_a {
// CHECK-NEXT:     actions = {
// CHECK-NEXT:         a_0(y);
// CHECK-NEXT:     }
// CHECK-NEXT:     const default_action = a_0(y, 8w7);
// CHECK-NEXT: }
// CHECK-NEXT: @hidden table tbl_c_0 {
// CHECK-NEXT:     actions = {
// CHECK-NEXT:         c_0();
// CHECK-NEXT:     }
// CHECK-NEXT:     const default_action = c_0(8w1, 8w2);
// CHECK-NEXT: }
// CHECK-NEXT: @hidden table tbl_o_0 {
// CHECK-NEXT:     actions = {
// CHECK-NEXT:         o_0(x, y);
// CHECK-NEXT:     }
// CHECK-NEXT:     const default_action = o_0(x, y);
// CHECK-NEXT: }
// CHECK-NEXT: @hidden table tbl_outer_0 {
// CHECK:      apply {
// CHECK-NEXT:     tbl_a_0.apply();
// CHECK-NEXT:     tbl_b_0.apply();
// CHECK-NEXT:     tbl_a.apply();
// CHECK-NEXT:     tbl_c_0.apply();
// CHECK-NEXT:     tbl_o_0.apply();
// CHECK-NEXT:     tbl_outer_0.apply();
// CHECK-NEXT: }
control CT(inout bit<8> x, inout bit<8> y);
package Top(CT c);
Top(C()) main;
