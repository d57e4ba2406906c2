// REQUIRES: p4include
// A named constant given to an action's out or inout parameter is reported
// where the call names it, with the constant's declaration after; a value
// written in the call is reported as before.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error %s
#include <core.p4>

// CHECK-DAG: {{^.*}}constant-out-argument.p4([[# @LINE+1]]){{$}}
const bit<8> K = 3;

control C(inout bit<8> x) {
// CHECK-DAG: {{^.*}}constant-out-argument.p4([[# @LINE+1]]){{$}}
    const bit<8> L = 4;
    action o(out bit<8> p) { p = 1; }
    action io(inout bit<8> p) { p = p + 1; }
    apply {
        o(K);
// CHECK-DAG: constant-out-argument.p4([[# @LINE-1]]): [--Werror=type-error] error: K: must be a left-value
        io(L);
// CHECK-DAG: constant-out-argument.p4([[# @LINE-1]]): [--Werror=type-error] error: L: must be a left-value
        io(8w5);
// CHECK-DAG: constant-out-argument.p4([[# @LINE-1]]): [--Werror=type-error] error: 8w5: must be a left-value
    }
}

control Ctl(inout bit<8> x);
package Main(Ctl c);
Main(C()) main;
