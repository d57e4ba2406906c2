// REQUIRES: p4include
// A default action or an entry's action that the table does not list is
// refused quoting the call as written, not with the casts its arguments
// were given when it was checked.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: %not %qzm-pna -DENTRY %s 2>&1 | FileCheck --check-prefix=ENTRY --implicit-check-not=error: %s
#include <core.p4>
control C(inout bit<8> x) {
    action a(bit<8> v) { x = v; }
    action n() { }
    table t {
        key = { x : exact; }
        actions = { n; }
#ifdef ENTRY
// ENTRY: as-written.p4([[# @LINE+1]]): [--Werror=type-error] error: a(1) not present in action list
        const entries = { 1 : a(1); }
#else
// CHECK: as-written.p4([[# @LINE+1]]): [--Werror=type-error] error: a(1) not present in action list
        default_action = a(1);
#endif
    }
    apply { t.apply(); }
}
control CT(inout bit<8> x);
package Pk(CT c);
Pk(C()) main;
