// REQUIRES: p4include
// Entry priorities of tables whose key needs them: filled in, checked and,
// when out of order, sorted so that the winning entry comes first.
// RUN: rm -rf %t && mkdir -p %t
// The mid end's warnings about the priority properties are not the point here.
// RUN: %qzm-toy --Wdisable=ignore-prop --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: FileCheck %s --input-file %t/entry-priorities-0001-FrontEnd_*_FrontEndLast.p4
#include <core.p4>

control C(inout bit<8> x) {
    action a() {}
    action b() {}
    // Largest wins by default: the first entry gets the largest priority.
    table autoLargest {
        key = { x : ternary; }
        actions = { a; }
        entries = { 1 : a(); 2 : a(); 3 : a(); }
    }
// CHECK-LABEL: table autoLargest_0 {
// CHECK:         entries = {
// CHECK-NEXT:      priority=3: {{([0-9]+w)?}}1 : a_0();
// CHECK-NEXT:      priority=2: {{([0-9]+w)?}}2 : a_0();
// CHECK-NEXT:      priority=1: {{([0-9]+w)?}}3 : a_0();
    table autoSmallestDelta {
        key = { x : ternary; }
        actions = { a; }
        largest_priority_wins = false;
        priority_delta = 10;
        entries = { 1 : a(); 2 : a(); 3 : a(); }
    }
// CHECK-LABEL: table autoSmallestDelta_0 {
// CHECK:         entries = {
// CHECK-NEXT:      priority=1: {{([0-9]+w)?}}1 : a_0();
// CHECK-NEXT:      priority=11: {{([0-9]+w)?}}2 : a_0();
// CHECK-NEXT:      priority=21: {{([0-9]+w)?}}3 : a_0();
    // Missing priorities follow the one before them.
    table explicitFill {
        key = { x : ternary; }
        actions = { a; }
        entries = { priority=10: 1 : a(); 2 : a(); 3 : a(); }
    }
// CHECK-LABEL: table explicitFill_0 {
// CHECK:         entries = {
// CHECK-NEXT:      priority=10: {{([0-9]+w)?}}1 : a_0();
// CHECK-NEXT:      priority=9: {{([0-9]+w)?}}2 : a_0();
// CHECK-NEXT:      priority=8: {{([0-9]+w)?}}3 : a_0();
    // A written priority is a value: any integer up to 32 unsigned bits,
    // whether or not it stands in parentheses.
    table largeLiteral {
        key = { x : ternary; }
        actions = { a; }
        entries = { priority=4294967295: 1 : a(); priority=(2147483648): 2 : a(); }
    }
// CHECK-LABEL: table largeLiteral_0 {
// CHECK:         entries = {
// CHECK-NEXT:      priority=4294967295: {{([0-9]+w)?}}1 : a_0();
// CHECK-NEXT:      priority=2147483648: {{([0-9]+w)?}}2 : a_0();
    // Out of order: one warning for the first pair, then a sort that keeps
    // entries of equal priority in the order written.
    table outOfOrder {
        key = { x : ternary; }
        actions = { a; b; }
// WARN: entry-priorities.p4([[@LINE+2]]): [--Wwarn=entries-out-of-priority-order] warning: Entry (priority 5) and Entry (priority 7) have priorities out of order
// WARN: entry-priorities.p4([[@LINE+1]]): [--Wwarn=duplicate-priorities] warning: Entry and Entry have the same priority 7
        entries = { priority=5: 1 : a(); priority=7: 2 : a(); priority=7: 3 : b(); priority=9: 4 : a(); }
    }
// CHECK-LABEL: table outOfOrder_0 {
// CHECK:         entries = {
// CHECK-NEXT:      priority=9: {{([0-9]+w)?}}4 : a_0();
// CHECK-NEXT:      priority=7: {{([0-9]+w)?}}2 : a_0();
// CHECK-NEXT:      priority=7: {{([0-9]+w)?}}3 : b_0();
// CHECK-NEXT:      priority=5: {{([0-9]+w)?}}1 : a_0();
    // Exact keys need no priorities, and constant entries get none.
    table exactOnly {
        key = { x : exact; }
        actions = { a; }
        entries = { 1 : a(); }
    }
// CHECK-LABEL: table exactOnly_0 {
// CHECK:         entries = {
// CHECK-NEXT:      1 : a_0();
    table constEntries {
        key = { x : ternary; }
        actions = { a; }
        const entries = { 1 : a(); }
    }
// CHECK-LABEL: table constEntries_0 {
// CHECK:         const entries = {
// CHECK-NEXT:      1 : a_0();
    @noWarn("entries-out-of-priority-order")
    table quiet {
        key = { x : ternary; }
        actions = { a; }
        entries = { priority=1: 1 : a(); priority=2: 2 : a(); }
    }
// CHECK-LABEL: table quiet_0 {
// CHECK:         entries = {
// CHECK-NEXT:      priority=2: {{([0-9]+w)?}}2 : a_0();
// CHECK-NEXT:      priority=1: {{([0-9]+w)?}}1 : a_0();
    // A noWarn on either entry of a pair silences the warning about the two.
    table quietEntries {
        key = { x : ternary; }
        actions = { a; }
        entries = { priority=5: 1 : a(); priority=7: 2 : a() @noWarn("entries-out-of-priority-order");
                    priority=7: 3 : a() @noWarn("duplicate-priorities"); }
    }
// CHECK-LABEL: table quietEntries_0 {
// CHECK:         entries = {
// CHECK-NEXT:      priority=7: {{([0-9]+w)?}}2 : a_0()
// CHECK-NEXT:      priority=7: {{([0-9]+w)?}}3 : a_0()
// CHECK-NEXT:      priority=5: {{([0-9]+w)?}}1 : a_0();
    apply {}
}

package Main();
Main() main;
