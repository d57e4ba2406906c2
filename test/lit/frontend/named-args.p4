// REQUIRES: p4include
// Arguments are all named or all positional, with no name twice; `optional`
// and default values only where they can be bound. Every fault of the
// program is reported, then the run stops with status 1.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>

const bit<8> ONE = 1;
extern void f(in bit<8> x, in bit<8> y);
extern E {
    E();
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: v: optional parameters cannot have default values
    void m(@optional in bit<8> v = 1);
// Both rules are broken; the reporter keeps one error of a kind a position.
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: w: optional parameters cannot have default values
    void n(@optional out bit<8> w = 1);
}
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: c: optional parameter not allowed here
control C(inout bit<8> io)(@optional bit<8> c) {
    apply {}
}
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: o: out parameters cannot have default values
control D(@optional inout bit<8> a, inout bit<8> o = 2) {
    apply {
        f(x = 1, y = 2);
        f(1, 2);
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: 2: either all or none of the arguments of a call must be named
        f(x = 1, 2);
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: y = 2: either all or none of the arguments of a call must be named
        f(1, y = 2);
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=duplicate] error: x = 1 and x = 2: same argument name
        f(x = 1, x = 2, x = 3);
// Arguments are quoted as written, not as their folded values.
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: (bit<8>)ONE + 2: either all or none of the arguments of a call must be named
        f(x = 1, (bit<8>)ONE + 2);
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=invalid] error: y = ONE: either all or none of the arguments of a call must be named
        f(ONE, y = ONE);
// CHECK: named-args.p4([[@LINE+1]]): [--Werror=duplicate] error: y = ONE and y = ONE + 1: same argument name
        f(y = ONE, y = ONE + 1);
    }
}
