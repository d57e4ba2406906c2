// REQUIRES: p4-parser
// A direct call of a parser or control type gets an instance of its own,
// declared at the end of the caller's locals, named after the type.
// RUN: rm -rf %t && mkdir -p %t
// Calling a control from an action is then the type error it should be,
// not a failure to find the instance.
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 InstantiateDirectCalls --dump %t %s 2>&1 | FileCheck --check-prefix=ERR %s
// RUN: cat %t/direct-calls-*InstantiateDirectCalls.p4 | FileCheck %s
// ERR: error: Inner.apply(x): apply cannot be called from actions
// ERR-NOT: Compiler Bug
#include <core.p4>

control Inner(inout bit<8> x) { apply { x = x + 1; } }
parser Sub<T>(inout T v) { state start { transition accept; } }
// The name Inner_inst is taken, so the instances count on from it.
const bit<8> Inner_inst = 1;

// CHECK-LABEL: parser Top(
// CHECK-NEXT: @name("Sub") Sub<bit<8>>() Sub_inst;
// CHECK-NEXT: state start {
// CHECK-NEXT:   Sub_inst.apply(v);
parser Top(inout bit<8> v) {
    state start {
        Sub<bit<8>>.apply(v);
        transition accept;
    }
}

// An instance for a call inside an action is declared right before the
// action, so that the action's use follows it.
// CHECK-LABEL: control Outer(
// CHECK-NEXT: Inner() i;
// CHECK-NEXT: @name("Inner") Inner() Inner_inst_0;
// CHECK-NEXT: action a() {
// CHECK-NEXT:   Inner_inst_0.apply(x);
// CHECK-NEXT: }
// CHECK-NEXT: @name("Inner") Inner() Inner_inst_1;
// CHECK-NEXT: @name("Inner") Inner() Inner_inst_2;
// CHECK-NEXT: apply {
// CHECK-NEXT:   Inner_inst_1.apply(x);
// CHECK-NEXT:   Inner_inst_2.apply(x);
// CHECK-NEXT:   i.apply(x);
// CHECK-NEXT: }
control Outer(inout bit<8> x) {
    Inner() i;
    action a() { Inner.apply(x); }
    apply {
        Inner.apply(x);
        Inner.apply(x);
        i.apply(x);
    }
}

package Main();
Main() main;
