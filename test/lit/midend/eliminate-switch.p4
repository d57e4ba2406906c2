// REQUIRES: p4include
// A switch on a value becomes an assignment of the value to a key, a
// generated table with one empty action per case that has a statement and
// constant entries per label (falling-through labels share the next case's
// action), and a switch on that table's action_run. A switch on action_run
// stays. Without the front end's default case the pass adds one.
// RUN: rm -rf %t && mkdir -p %t/a %t/b
// RUN: %qzm-toy --excludeMidendPasses P4::LocalCopyPropagation --top4 "MidEnd_.*_EliminateSwitch" --dump %t/a %s
// RUN: FileCheck %s --input-file %t/a/eliminate-switch-0001-P4::VESKA::PnaNicMidEnd_*_EliminateSwitch.p4
// RUN: %qzm-toy --excludeFrontendPasses P4::SwitchAddDefault --excludeMidendPasses P4::LocalCopyPropagation --top4 "MidEnd_.*_EliminateSwitch" --dump %t/b %s
// RUN: FileCheck %s --input-file %t/b/eliminate-switch-0001-P4::VESKA::PnaNicMidEnd_*_EliminateSwitch.p4
#include <core.p4>
control C(inout bit<8> x, inout bit<8> a) {
    action act() { a = x; }
    table t { key = { x : exact; } actions = { act; } }
    apply {
        switch (x) {
            1:
            2: { a = x; }
            3: { a = a; }
        }
        switch (a) {
            4: { a = x; }
            5:
            default: { x = a; }
        }
        switch (t.apply().action_run) { act: { a = x; } }
    }
}
// CHECK:      bit<8> switch_0_key;
// CHECK-NEXT: @hidden action switch_0_case() {
// CHECK-NEXT: }
// CHECK-NEXT: @hidden action switch_0_case_0() {
// CHECK-NEXT: }
// CHECK-NEXT: @hidden action switch_0_case_1() {
// CHECK-NEXT: }
// CHECK-NEXT: @hidden table switch_0_table {
// CHECK-NEXT:     key = {
// CHECK-NEXT:         switch_0_key: exact;
// CHECK-NEXT:     }
// CHECK-NEXT:     actions = {
// CHECK-NEXT:         switch_0_case();
// CHECK-NEXT:         switch_0_case_0();
// CHECK-NEXT:         switch_0_case_1();
// CHECK-NEXT:     }
// CHECK-NEXT:     const default_action = switch_0_case_1();
// CHECK-NEXT:     const entries = {
// CHECK-NEXT:         const 8w1 : switch_0_case();
// CHECK-NEXT:         const 8w2 : switch_0_case();
// CHECK-NEXT:         const 8w3 : switch_0_case_0();
// CHECK-NEXT:     }
// CHECK-NEXT: }
// CHECK-NEXT: bit<8> switch_1_key;
// CHECK-NEXT: @hidden action switch_1_case() {
// CHECK-NEXT: }
// CHECK-NEXT: @hidden action switch_1_case_0() {
// CHECK-NEXT: }
// CHECK-NEXT: @hidden table switch_1_table {
// CHECK-NEXT:     key = {
// CHECK-NEXT:         switch_1_key: exact;
// CHECK-NEXT:     }
// CHECK-NEXT:     actions = {
// CHECK-NEXT:         switch_1_case();
// CHECK-NEXT:         switch_1_case_0();
// CHECK-NEXT:     }
// CHECK-NEXT:     const default_action = switch_1_case_0();
// CHECK-NEXT:     const entries = {
// CHECK-NEXT:         const 8w4 : switch_1_case();
// CHECK-NEXT:         const 8w5 : switch_1_case_0();
// CHECK-NEXT:     }
// CHECK-NEXT: }
// CHECK-NEXT: apply {
// CHECK-NEXT:     {
// CHECK-NEXT:         switch_0_key = x;
// CHECK-NEXT:         switch (switch_0_table.apply().action_run) {
// CHECK-NEXT:             switch_0_case: {
// CHECK-NEXT:                 a = x;
// CHECK-NEXT:             }
// CHECK-NEXT:             switch_0_case_0: {
// CHECK-NEXT:                 a = a;
// CHECK-NEXT:             }
// CHECK-NEXT:             switch_0_case_1: {
// CHECK-NEXT:             }
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT:     {
// CHECK-NEXT:         switch_1_key = a;
// CHECK-NEXT:         switch (switch_1_table.apply().action_run) {
// CHECK-NEXT:             switch_1_case: {
// CHECK-NEXT:                 a = x;
// CHECK-NEXT:             }
// CHECK-NEXT:             switch_1_case_0: {
// CHECK-NEXT:                 x = a;
// CHECK-NEXT:             }
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT:     switch (t_0.apply().action_run) {
// CHECK-NEXT:         act: {
// CHECK-NEXT:             a = x;
control CT(inout bit<8> x, inout bit<8> a);
package Top(CT c);
Top(C()) main;
