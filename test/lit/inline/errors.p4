// REQUIRES: p4include
// An instance applied twice with different values for a parameter without
// direction (an extern object) cannot become one copy: the error names the
// parameter and both values.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not=error: %s
#include <core.p4>
extern E { E(); void f(); }
control Inner(E e) { apply { e.f(); } }
control Outer() {
    E() e1;
    E() e2;
    Inner() i;
    apply { i.apply(e1); i.apply(e2); }
}
control CT();
package Pk(CT c);
Pk(Outer()) main;
// CHECK: errors.p4(8): [--Werror=invalid] error: e: non-directional parameters must be substitued with the same value in all invocations; two different substitutions are e2 and e1
