// REQUIRES: p4-parser, p4include
// Returns become a flag and a result variable; what may run after a return
// is guarded; a switch without a default case does not end the flow.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --excludeFrontendPasses UniqueNames,SimplifyDefUse --top4 RemoveReturns --dump %t %s
// RUN: FileCheck %s --input-file %t/remove-returns-0003-FrontEnd_*_RemoveReturns.p4
#include <core.p4>
bit<8> f(inout bit<8> c) {
    if (c == 0) { return 1; }
    c = 2;
    return 3;
}
control C(inout bit<8> x, in bool c, in bool d) {
    action a1() { return; x = 1; }
    action a2() { if (c) { if (d) { return; } } x = 2; }
    action a3() { if (c) { exit; } x = 3; }
    action a4() { x = 4; }
    apply {
        switch (x) { 1: { return; } }
        x = 5;
    }
}
// CHECK-LABEL: bit<8> f(inout bit<8> c) {
// CHECK-NEXT:    bool hasReturned = false;
// CHECK-NEXT:    bit<8> retval;
// CHECK-NEXT:    if (c == {{(\(bit<[0-9]+>\))?([0-9]+w)?}}0) {
// CHECK-NEXT:      hasReturned = true;
// CHECK-NEXT:      retval = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:    } else {
// CHECK-NEXT:      c = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
// CHECK-NEXT:      {
// CHECK-NEXT:        hasReturned = true;
// CHECK-NEXT:        retval = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    return retval;
// The statement after the return is dropped.
// CHECK-LABEL: action a1() {
// CHECK-NEXT:    bool hasReturned_0 = false;
// CHECK-NEXT:    {
// CHECK-NEXT:      hasReturned_0 = true;
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// CHECK-LABEL: action a2() {
// CHECK-NEXT:    bool hasReturned_1 = false;
// CHECK-NEXT:    if (c) {
// CHECK-NEXT:      if (d) {
// CHECK-NEXT:        hasReturned_1 = true;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    if (!hasReturned_1) {
// CHECK-NEXT:      x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
// CHECK-NEXT:    }
// An exit alone needs no flag; what follows moves into the else branch.
// CHECK-LABEL: action a3() {
// CHECK-NEXT:    if (c) {
// CHECK-NEXT:      exit;
// CHECK-NEXT:    } else {
// CHECK-NEXT:      x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3;
// CHECK-NEXT:    }
// CHECK-LABEL: action a4() {
// CHECK-NEXT:    x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}4;
// CHECK:       apply {
// CHECK-NEXT:    bool hasReturned_2 = false;
// CHECK-NEXT:    switch (x) {
// CHECK-NEXT:      1: {
// CHECK-NEXT:        {
// CHECK-NEXT:          hasReturned_2 = true;
// CHECK-NEXT:        }
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    if (!hasReturned_2) {
// CHECK-NEXT:      x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}5;
// CHECK-NEXT:    }

package Main();
Main() main;
