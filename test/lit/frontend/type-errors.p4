// REQUIRES: p4include
// The front end type-checks the program: a type error ends the run with
// status 1. A don't-care argument shows as `_`.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s
#include <core.p4>
control C(inout bit<8> x, in bool b) {
    apply {
        x = b;
// CHECK: type-errors.p4([[@LINE-1]]): [--Werror=type-error] error: 'x = b'
    }
}
// CHECK: Cannot cast implicitly type 'bool' to type 'bit<8>'
extern void two(in bit<8> a, out bit<8> b, out bit<8> c);
control D(inout bit<8> y) {
    apply {
        two(_, _, y);
// CHECK: type-errors.p4([[@LINE-1]]): [--Werror=type-error] error: 'two(_, _, y)'
        two(c = _, a = _, b = y);
// CHECK: type-errors.p4([[@LINE-1]]): [--Werror=type-error] error: 'two(c = _, a = _, b = y)'
    }
}
// CHECK: don't care argument is only allowed for out parameters
