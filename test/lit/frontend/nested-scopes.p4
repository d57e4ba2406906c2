// REQUIRES: p4-parser
// A name used deep inside ifs and blocks that declare nothing denotes the
// declaration of the nearest enclosing scope that has it, declared before
// the use; the loop's variable is in scope in its body. Local declarations
// are renamed apart, so the uses show which one each name denotes.
// RUN: rm -rf %t && mkdir -p %t
// The loop is refused after the front end; the dump is written before.
// RUN: %not %qzm-pna --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers -O0 --excludeFrontendPasses ConstantFolding,HierarchicalNames,SimplifyDefUse,P4::PassRepeated,SideEffectOrdering,SpecializeAll --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=ERR %s
// RUN: cat %t/nested-scopes-0001-FrontEnd_*_FrontEndLast.p4 | FileCheck %s
// ERR: warning: 'x' shadows 'x'
#include <core.p4>
header H { bit<8> f; }
control A(inout H h) {
    apply {
        // CHECK:      x_0 = (bit<8>)8w1;
        bit<8> x = 1;
        if (h.f == 1) {
            if (h.f == 2) {
                // Before the inner declaration: the outer one.
                // CHECK:      h.f = x_0;
                // CHECK-NEXT: x_1 = (bit<8>)8w2;
                { { h.f = x; } }
                bit<8> x = 2;
                if (h.f == 3) {
                    // CHECK:      h.f = x_1;
                    // CHECK-NEXT: y_0 = x_1 + 8w1;
                    { h.f = x; }
                    bit<8> y = x + 1;
                    // CHECK:      h.f = y_0;
                    if (h.f == 4) { if (h.f == 5) { h.f = y; } }
                }
                // CHECK:      for (i_0 = (bit<8>)8w0; i_0 < (bit<8>)4; i_0 = i_0 + 8w1) {
                // CHECK-NEXT: if (h.f == i_0) {
                // CHECK-NEXT: h.f = i_0 + x_1;
                for (bit<8> i = 0; i < 4; i = i + 1) {
                    if (h.f == i) { { h.f = i + x; } }
                }
            }
            // Past the inner block: the outer one again.
            // CHECK:      h.f = x_0;
            h.f = x;
        }
    }
}
control Ct(inout H h);
package Pk(Ct c);
Pk(A()) main;
