// REQUIRES: p4include
// Built-in declarations (parser simplification, which would drop the
// unreachable states, is left out): final parser states, implicit transitions to
// reject, the call form of bare action names and NoAction as the default.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --excludeFrontendPasses SimplifyParsers --excludeMidendPasses SimplifyParsers --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: FileCheck %s --input-file %t/builtins-0001-FrontEnd_*_FrontEndLast.p4
#include <core.p4>

parser P(packet_in pkt, out bit<8> x) {
    state start {
        transition next;
    }
    // WARN: builtins.p4([[@LINE+1]]): [--Wwarn=parser-transition] warning: next: implicit transition to `reject'
    state next {
        x = 1;
    }
    @noWarn("parser-transition") state quiet {
    }
}
// CHECK-LABEL: parser P(
// CHECK:         state next {
// CHECK-NEXT:      x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:      transition reject;
// CHECK:         state quiet {
// CHECK-NEXT:      transition reject;
// CHECK-NEXT:    }
// CHECK-NEXT:  }

control C(inout bit<8> x) {
    action a() {}
    action b(in bit<8> v) { x = v; }
    table noDefault {
        key = { x : exact; }
        actions = { a; b(1); }
        const entries = { 1 : a; }
    }
    table withDefault {
        key = { }
        actions = { a; }
        default_action = a;
    }
    table listsNoAction {
        actions = { NoAction; }
    }
    apply {
        noDefault.apply();
    }
}
// CHECK-LABEL: table noDefault_0 {
// CHECK-NEXT:    key = {
// CHECK:         actions = {
// CHECK-NEXT:      a_0();
// CHECK-NEXT:      b_0({{(\(bit<[0-9]+>\))?([0-9]+w)?}}1);
// CHECK-NEXT:      @defaultonly NoAction();
// CHECK-NEXT:    }
// CHECK:         1 : a_0();
// CHECK:         default_action = NoAction();
// CHECK-NEXT:  }
// CHECK-LABEL: table withDefault_0 {
// CHECK-NEXT:    actions = {
// CHECK-NEXT:      a_0();
// CHECK-NEXT:    }
// CHECK-NEXT:    default_action = a_0();
// CHECK-NEXT:  }
// CHECK-LABEL: table listsNoAction_0 {
// CHECK-NEXT:    actions = {
// CHECK-NEXT:      NoAction();
// CHECK-NEXT:    }
// CHECK-NEXT:    default_action = NoAction();
// CHECK-NEXT:  }

package Main();
Main() main;
