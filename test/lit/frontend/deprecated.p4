// REQUIRES: p4include
// Each use of a declaration annotated "deprecated" warns with the first
// annotation's text; the declarations themselves do not.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations %s 2>&1 | FileCheck --implicit-check-not=warning: %s
// Disabled by name on the command line, nothing is said.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --Wdisable=deprecated %s 2>&1 | FileCheck --allow-empty --check-prefix=QUIET %s
// QUIET-NOT: {{.}}
#include <core.p4>

@deprecated("use b instead") action a() {}
@deprecated("first") @deprecated("second") header H { bit<8> f; }
struct S {
// CHECK: deprecated.p4([[@LINE+1]]): [--Wwarn=deprecated] warning: H: Using deprecated feature header H. first
    H h;
}
control C(inout S s) {
    table t {
// CHECK: deprecated.p4([[@LINE+1]]): [--Wwarn=deprecated] warning: a: Using deprecated feature a. use b instead
        actions = { a; }
    }
    apply {
// CHECK: deprecated.p4([[@LINE+1]]): [--Wwarn=deprecated] warning: a: Using deprecated feature a. use b instead
        a();
        t.apply();
    }
}

package Main();
Main() main;
