// REQUIRES: p4include
// A type error in a direct call of a control quotes the call as written,
// not the instance the front end declares for it.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=_inst %s
#include <core.p4>

control Sub(inout bit<8> v) { apply { v = 1; } }
control G<T>(inout T v) { apply { } }

control C(inout bit<8> a, inout bit<16> c) {
    apply {
// CHECK: direct-call-messages.p4([[#@LINE+1]]): [--Werror=type-error] error: 'Sub.apply(c)'
        Sub.apply(c);
// CHECK: direct-call-messages.p4([[#@LINE+1]]): [--Werror=type-error] error: 'Sub.apply(a, a)'
        Sub.apply(a, a);
// CHECK: direct-call-messages.p4([[#@LINE+1]]): [--Werror=type-error] error: 'G<bit<16>>.apply(a)'
        G<bit<16>>.apply(a);
    }
}

control Ctl(inout bit<8> a, inout bit<16> c);
package Main(Ctl c);
Main(C()) main;
