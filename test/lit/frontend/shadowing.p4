// REQUIRES: p4include
// A declaration that hides one of an enclosing scope draws a warning, at the
// start of the front end; by the second check at its end the names are
// unique, so nothing is reported twice.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations %s 2>&1 | FileCheck --implicit-check-not=warning: %s
// Excluding the check silences it.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,CheckShadowing %s 2>&1 | FileCheck --allow-empty --check-prefix=NONE %s
// NONE-NOT: shadows
#include <core.p4>
const bit<8> limit = 3;
// The parameters of an extern's methods and of an extern function name
// nothing, so they hide nothing.
extern E {
    E();
    bit<8> get(in bit<8> limit);
}
extern bit<8> f(in bit<8> limit);
control C(inout bit<8> v) {
    E() e;
    action a(bit<8> w) {
        // CHECK: shadowing.p4([[@LINE+1]]): [--Wwarn=shadow] warning: 'limit' shadows 'limit'
        bit<8> limit = w;
        v = limit;
    }
    table t { actions = { a; } }
    apply {
        t.apply();
        if (v == 1) {
            if (v == 2) {
                // CHECK: shadowing.p4([[@LINE+1]]): [--Wwarn=shadow] warning: 'limit' shadows 'limit'
                bit<8> limit = e.get(v);
                if (v == 3) { { bit<8> w = limit; v = w; } }
                if (v == 4) { bit<8> w = 2; v = w + f(v); }
            }
        }
    }
}
control Ct(inout bit<8> v);
package Pk(Ct c);
Pk(C()) main;
