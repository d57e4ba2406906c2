// REQUIRES: p4-parser
// Local declarations get names unique in the whole program, in the order they
// are met; renamed declarations other than constants remember their old name
// in a "name" annotation, unless they already have one.
// RUN: rm -rf %t && mkdir -p %t
// Folding and hierarchical names would hide what the renaming did.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --excludeFrontendPasses ConstantFolding,HierarchicalNames,SimplifyDefUse,P4::PassRepeated,SideEffectOrdering,SpecializeAll --top4 FrontEndLast --dump %t %s
// RUN: cat %t/unique-names-0001-FrontEnd_*_FrontEndLast.p4 | FileCheck %s
// The later renamings of an optimised compilation leave the names as they are.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers,Inline,InlineActions,LocalizeAllActions,RemoveActionParameters,InlineFunctions -O1 --excludeFrontendPasses ConstantFolding,HierarchicalNames,SimplifyDefUse,P4::PassRepeated,SideEffectOrdering,SpecializeAll --top4 FrontEndLast --dump %t %s
// RUN: cat %t/unique-names-0001-FrontEnd_*_FrontEndLast.p4 | FileCheck %s
#include <core.p4>

// A top-level constant is renamed, and so is the absolute path to it.
// CHECK:      const bit<8> C_0 = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT: const bit<8> __arch_version = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
const bit<8> C = 1;
const bit<8> __arch_version = 2;
header H { bit<8> f; }
extern E { E(); bit<8> get(); }
// CHECK: action top() {
action top() {}
// CHECK-LABEL: control A(
control A(inout H h) {
    // CHECK-NEXT: @name("tmp") bit<8> tmp_0;
    // CHECK-NEXT: const bit<8> __local_0 = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3;
    // CHECK-NEXT: @name("e") E() e_0;
    // CHECK-NEXT: @name("keep") table t_0 {
    bit<8> tmp;
    const bit<8> __local = 3;
    E() e;
    @name("keep") table t { actions = { top; } }
    // CHECK: @name("la") action la_0() {
    // CHECK-NEXT: h.f = .C_0;
    action la() { h.f = .C; }
    // CHECK:      tmp_0 = h.f + __local_0 + e_0.get();
    // CHECK-NEXT: h.f = tmp_0;
    // CHECK-NEXT: t_0.apply();
    // CHECK-NEXT: la_0();
    apply { tmp = h.f + __local + e.get(); h.f = tmp; t.apply(); la(); }
}
// A name made only of "_" and digits keeps a non-empty base.
// CHECK-LABEL: control B(
// CHECK-NEXT: @name("tmp") bit<8> tmp_1;
// CHECK-NEXT: @name("x_3") bit<8> x;
// CHECK-NEXT: @name("_5") bit<8> _5_0;
// CHECK:      tmp_1 = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT: x = tmp_1;
// CHECK-NEXT: _5_0 = x + C_0;
control B(inout H h) {
    bit<8> tmp;
    bit<8> x_3;
    bit<8> _5;
    apply { tmp = 1; x_3 = tmp; _5 = x_3 + C; h.f = _5; }
}

package Main();
Main() main;
