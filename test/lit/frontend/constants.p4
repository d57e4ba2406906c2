// REQUIRES: p4include
// With optimisation on, the counts of push_front and pop_front and a table's
// size must be integer literals; a literal key field draws a warning, unless
// a noWarn annotation around it names "mismatch". Without optimisation the
// checks do not run.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers,SimplifyDefUse %s 2>&1 | sed 's|^[^ ]*/||' | FileCheck --check-prefix=WARN --implicit-check-not=mismatch %s
// RUN: %not %qzm-pna -DBAD --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers,SimplifyDefUse %s 2>&1 | FileCheck --check-prefix=ERR --implicit-check-not=error: %s
// RUN: %qzm-toy -DBAD -O0 --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,RemoveRedundantParsers,SimplifyDefUse %s 2>&1 | sed 's|^[^ ]*/||' | FileCheck --allow-empty --check-prefix=O0 %s
// O0-NOT: error:
#include <core.p4>
header h_t { bit<8> f; }
control C(inout h_t[4] st, in bit<8> n) {
    action pushes(bit<8> k) {
        st.push_front(2);
#ifdef BAD
        // ERR: constants.p4([[@LINE+1]]): [--Werror=invalid] error: (int)k: argument must be a constant
        st.pop_front((int)k);
#endif
    }
    table sized {
        // WARN: constants.p4([[@LINE+1]]): [--Wwarn=mismatch] warning: 8w1: Constant key field
        key = { 8w1 : exact; n : exact; }
        actions = { pushes; }
        size = 16;
    }
    @noWarn("mismatch") table quiet {
        key = { 8w3 : exact; }
        actions = { NoAction; }
    }
#ifdef BAD
    table badSize {
        actions = { NoAction; }
        // ERR: constants.p4([[@LINE+1]]): [--Werror=invalid] error: size must be a constant numeric expression
        size = true;
    }
#endif
    apply {
        sized.apply();
        quiet.apply();
#ifdef BAD
        badSize.apply();
#endif
    }
}
control Ct(inout h_t[4] st, in bit<8> n);
package Pk(Ct c);
Pk(C()) main;
