// REQUIRES: p4include
// An entry's key or a default action's argument that is not a compile-time
// constant is refused quoting it as written: the IR prints a conditional
// expression as "?:".
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
control C(inout bit<8> x) {
    action a(bit<8> v) { x = v; }
    table t {
        key = { x : exact; }
        actions = { a; }
// CHECK: as-written.p4([[# @LINE+1]]): [--Werror=type-error] error: Key entry must be a compile time constant: x == 1 ? 8w1 : 8w2
        const entries = { (x == 1 ? 8w1 : 8w2) : a(1); }
    }
    table u {
        key = { x : exact; }
        actions = { a; }
// CHECK: as-written.p4([[# @LINE+1]]): [--Werror=type-error] error: x == 2 ? 8w1 : 8w2: action argument must be a compile-time constant
        default_action = a(x == 2 ? 8w1 : 8w2);
    }
    apply { t.apply(); u.apply(); }
}
control CT(inout bit<8> x);
package Pk(CT c);
Pk(C()) main;
