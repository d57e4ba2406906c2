// REQUIRES: p4include
// A function with a result that may end without returning a value is an
// error; one whose every path returns, and a void one, are not.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
// CHECK: def-use-return.p4([[@LINE+1]]): [--Werror=insufficient] error: Function 'partial' does not return a value on all paths
bit<8> partial(in bit<8> x) {
    if (x == 1) {
        return 2;
    }
}
bit<8> full(in bit<8> x) {
    if (x == 1) {
        return 2;
    } else {
        return 3;
    }
}
void nothing(inout bit<8> x) {
    if (x == 1) {
        x = 2;
    }
}
control C(inout bit<8> v) {
    apply {
        v = partial(v) + full(v);
        nothing(v);
    }
}
control Ct(inout bit<8> v);
package Pk(Ct c);
Pk(C()) main;
