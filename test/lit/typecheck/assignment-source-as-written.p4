// REQUIRES: p4include
// A call whose result does not fit where it is stored (an assignment, a
// compound assignment, a variable's or a constant's initializer, a return)
// is refused quoting the call as written, not with the casts its
// arguments were given when it was checked.
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck --check-prefix=C1 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck --check-prefix=C2 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck --check-prefix=C3 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=4 %s 2>&1 | FileCheck --check-prefix=C4 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=5 %s 2>&1 | FileCheck --check-prefix=C5 --implicit-check-not=Werror %s
#include <core.p4>
bit<8> f(in bit<8> a) { return a; }
#if CASE == 5
// C5: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'return f(1)'
// C5: Source expression 'f(1)' produces a result of type 'bit<8>' which cannot be assigned to a left-value with type 'bit<16>'
bit<16> g(in bit<8> a) { return f(1); }
#endif
control C(inout bit<16> x) {
    apply {
#if CASE == 1
// C1: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'x = f(1)'
// C1: Source expression 'f(1)' produces a result of type 'bit<8>'
        x = f(1);
#elif CASE == 2
// C2: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'x += f(1)'
// C2: Source expression 'f(1)' produces a result of type 'bit<8>'
        x += f(1);
#elif CASE == 3
// C3: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'y'
// C3: Source expression 'f(1)' produces a result of type 'bit<8>'
        bit<16> y = f(1);
        x = y;
#elif CASE == 4
// C4: as-written.p4([[# @LINE+3]]): [--Werror=type-error] error: f(1): Cannot evaluate initializer to a compile-time constant
// C4: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'y'
// C4: Source expression 'f(1)' produces a result of type 'bit<8>'
        const bit<16> y = f(1);
        x = y;
#else
        x = g(1);
#endif
    }
}
control CT(inout bit<16> x);
package Pk(CT c);
Pk(C()) main;
