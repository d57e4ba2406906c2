// REQUIRES: p4-parser
// Names deep inside expressions and switch cases denote the declaration of
// the nearest enclosing scope, like names in nested statements; in a table
// key a local named like a match kind is the local in the key's expression,
// and the match kind after the colon.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations -O0 --excludeFrontendPasses ConstantFolding,HierarchicalNames,SimplifyDefUse,P4::PassRepeated,SideEffectOrdering,SpecializeAll --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=ERR %s
// RUN: cat %t/names-in-expressions-0001-FrontEnd_*_FrontEndLast.p4 | FileCheck %s
// ERR: warning: 'exact' shadows 'exact'
// ERR: warning: 'x' shadows 'x'
// ERR-NOT: declaration not found
#include <core.p4>
header H { bit<8> f; bit<8> g; }
control A(inout H h) {
    bit<8> exact = 3;
    action set(bit<8> v) { h.g = v; }
    table t {
        // CHECK: h.f + (exact_0 + 8w1): exact @name("k");
        key = { h.f + (exact + 1) : exact @name("k"); }
        actions = { set; }
    }
    table u {
        key = { h.g : exact; }
        actions = { set; }
    }
    apply {
        bit<8> x = 1;
        if (h.f == 1) {
            bit<8> x = 2;
            // CHECK: if (h.f != (bit<8>)0 && (h.g != x_1 && (h.g + (x_1 + (exact_0 + 8w1)) != (bit<8>)7 && h.f != x_1))) {
            if (h.f != 0 && (h.g != x && (h.g + (x + (exact + 1)) != 7 && h.f != x))) {
                t.apply();
            }
        }
        // CHECK: h.g = h.f + x_0;
        h.g = h.f + x;
        // CHECK:      set_0: {
        // CHECK-NEXT: x_2 = (bit<8>)8w3;
        // CHECK-NEXT: h.g = h.f + (x_2 + 8w1);
        // CHECK:      default: {
        // CHECK-NEXT: h.g = x_0;
        switch (u.apply().action_run) {
            set: { bit<8> x = 3; h.g = h.f + (x + 1); }
            default: { h.g = x; }
        }
    }
}
control Ct(inout H h);
package Pk(Ct c);
Pk(A()) main;
