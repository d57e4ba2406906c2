// REQUIRES: p4include
// A switch on a value whose default label is there has always run one of
// its cases: a variable every case writes is set after it. A label without
// a statement runs the next case's; the last one runs nothing, and neither
// does a switch without a default label when no case matches.
// RUN: %qzm-toy %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
extern void use(in bit<8> x);
control C(in bit<8> sel) {
    apply {
        // A trailing label without a statement runs nothing.
        bit<8> e;
        switch (sel) {
            1: { e = 1; }
            // CHECK: def-use-switch-cases.p4([[@LINE+1]]): [--Wwarn=missing] warning: default: fallthrough with no statement
            default:
        }
        // CHECK: def-use-switch-cases.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: e may be uninitialized
        use(e);
        // Every case writes, with a default: set.
        bit<8> a;
        switch (sel) {
            1: { a = 1; }
            default: { a = 2; }
        }
        use(a);
        // Labels sharing one statement, with a default: set.
        bit<8> b;
        switch (sel) {
            1:
            2: { b = 1; }
            default: { b = 2; }
        }
        use(b);
        // No default: a value may match no case.
        bit<8> d;
        switch (sel) {
            1: { d = 1; }
            2: { d = 2; }
        }
        // CHECK: def-use-switch-cases.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: d may be uninitialized
        use(d);
        // One case does not write.
        bit<8> f;
        switch (sel) {
            1: { f = 1; }
            default: { }
        }
        // CHECK: def-use-switch-cases.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: f may be uninitialized
        use(f);
    }
}
control Ct(in bit<8> sel);
package Pk(Ct c);
Pk(C()) main;
