// REQUIRES: p4-parser, p4include
// A list assigned to a struct whose one component does not type is
// refused with that component's error and status 1; the other components,
// a constant cast to a new type among them, are left as they are instead of
// crashing the inference of their literals.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: error: K_t.B: Invalid enum tag
// CHECK-NOT: Compiler Bug
#include <core.p4>

type bit<8> Port_t;
enum bit<2> K_t { A = 1 }
struct r_t { K_t kind; Port_t port; bit<8> v; }

control C(out r_t r) {
    apply { r = { K_t.B, (Port_t)0, 0 }; }
}
control E(out r_t r);
package Pk(E e);
Pk(C()) main;
