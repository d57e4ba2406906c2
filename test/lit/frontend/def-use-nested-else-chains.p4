// REQUIRES: p4include
// Ifs nested in the else branches of the ones before (and in the then
// branches): after the chain, a variable written on every path is
// initialised, one written in one branch or only on the paths of an inner
// if may not be, and a write read after the chain stays however deep it
// stands, while one that every path writes again goes.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy -O0 --excludeFrontendPasses WarnAboutUnusedDeclarations --top4 FrontEnd_.*_SimplifyDefUse --dump %t %s 2>&1 | FileCheck --check-prefix=DIAG --implicit-check-not=warning: %s
// RUN: FileCheck %s --input-file %t/def-use-nested-else-chains-*-FrontEnd_*_SimplifyDefUse.p4
#include <core.p4>
extern void use(in bit<8> x);
control C(in bit<8> s, out bit<8> r) {
    apply {
        bit<8> every;
        bit<8> outer;
        bit<8> inner;
        bit<8> deep;
        bit<8> keep;
        bit<8> gone = 1;
        if (s == 0) {
            every = 0;
            outer = 0;
            keep = 7;
            gone = 2;
        } else {
            if (s == 1) {
                every = 1;
                inner = 1;
                gone = 3;
            } else {
                if (s == 2) {
                    every = 2;
                    gone = 4;
                } else {
                    if (s == 3) {
                        every = 3;
                        deep = 3;
                    } else {
                        every = 4;
                        deep = 4;
                        keep = 9;
                    }
                    gone = 5;
                    use(deep);
                }
                inner = 2;
                use(every);
            }
            use(inner);
        }
        use(every);
        // DIAG: def-use-nested-else-chains.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: outer may be uninitialized
        use(outer);
        // DIAG: def-use-nested-else-chains.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: inner may be uninitialized
        use(inner);
        // DIAG: def-use-nested-else-chains.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: deep may be uninitialized
        use(deep);
        use(gone);
        // DIAG: def-use-nested-else-chains.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: keep may be uninitialized
        r = keep;
    }
}
control D(in bit<8> s, out bit<8> r) {
    apply {
        bit<8> every;
        bit<8> outer;
        bit<8> inner;
        bit<8> keep;
        if (s != 0) {
            if (s != 1) {
                if (s != 2) {
                    every = 3;
                    inner = 3;
                } else {
                    every = 2;
                    inner = 2;
                    keep = 9;
                }
                use(inner);
            } else {
                every = 1;
            }
            use(every);
        } else {
            every = 0;
            outer = 0;
            keep = 7;
        }
        use(every);
        // DIAG: def-use-nested-else-chains.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: outer may be uninitialized
        use(outer);
        // DIAG: def-use-nested-else-chains.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: inner may be uninitialized
        use(inner);
        // DIAG: def-use-nested-else-chains.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: keep may be uninitialized
        r = keep;
    }
}
control Ct<T>(in T s, out T r);
package Top<T>(Ct<T> c, Ct<T> d);
Top(C(), D()) main;

// CHECK-LABEL: control C(
// CHECK:      apply {
// CHECK-NEXT:     ;
// CHECK-NEXT:     if (s == 8w0) {
// CHECK:              keep_0 = 8w7;
// CHECK:                      keep_0 = 8w9;
// CHECK-LABEL: control D(
// CHECK:                  keep_1 = 8w9;
// CHECK:              keep_1 = 8w7;
