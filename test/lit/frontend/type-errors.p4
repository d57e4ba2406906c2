// REQUIRES: p4include
// The front end type-checks the program: a type error ends the run with
// status 1.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s
#include <core.p4>
control C(inout bit<8> x, in bool b) {
    apply {
        x = b;
// CHECK: type-errors.p4([[@LINE-1]]): [--Werror=type-error] error: 'x = b'
    }
}
// CHECK: Cannot cast implicitly type 'bool' to type 'bit<8>'
