// REQUIRES: p4include
// A call whose result does not fit where it is stored (an assignment, a
// compound assignment, a variable's or a constant's initializer, a return)
// is refused quoting the call as written, not with the casts its
// arguments were given when it was checked. So is a value folded before it
// was checked ('8w1 ++ 8w2', not '16w258'), a loop's bound (written with a
// cast, or typed by the other bound), and the condition of a static_assert
// that is no constant ('meta.v == 4', not 'meta.v == (bit<8>)4'); and the
// operands of a comparison of values of different types, and an argument
// folded before it was checked (of a call, of a default action); and a
// cast, whose operand keeps its brackets ('(bool)(x + 1)', not the
// compiler's '(bool)x + 1', which reads as another expression).
// RUN: %not %qzm-pna -DCASE=1 %s 2>&1 | FileCheck --check-prefix=C1 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=2 %s 2>&1 | FileCheck --check-prefix=C2 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=3 %s 2>&1 | FileCheck --check-prefix=C3 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=4 %s 2>&1 | FileCheck --check-prefix=C4 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=5 %s 2>&1 | FileCheck --check-prefix=C5 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=6 %s 2>&1 | FileCheck --check-prefix=C6 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=7 %s 2>&1 | FileCheck --check-prefix=C7 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=8 %s 2>&1 | FileCheck --check-prefix=C8 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=9 %s 2>&1 | FileCheck --check-prefix=C9 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=10 %s 2>&1 | FileCheck --check-prefix=C10 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=11 %s 2>&1 | FileCheck --check-prefix=C11 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=12 %s 2>&1 | FileCheck --check-prefix=C12 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=13 %s 2>&1 | FileCheck --check-prefix=C13 --implicit-check-not=Werror %s
// RUN: %not %qzm-pna -DCASE=14 %s 2>&1 | FileCheck --check-prefix=C14 --implicit-check-not=Werror %s
#include <core.p4>
bit<8> f(in bit<8> a) { return a; }
#if CASE == 5
// C5: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'return f(1)'
// C5: Source expression 'f(1)' produces a result of type 'bit<8>' which cannot be assigned to a left-value with type 'bit<16>'
bit<16> g(in bit<8> a) { return f(1); }
#endif
control C(inout bit<16> x) {
#if CASE == 13
    action set(bit<8> v) { x = (bit<16>)v; }
// C13: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: '8w1 ++ 8w2'
// C13: Source expression '8w1 ++ 8w2' produces a result of type 'bit<16>' which cannot be assigned to a left-value with type 'bit<8>'
    table t { key = { x : exact; } actions = { set; } default_action = set(8w1 ++ 8w2); }
#endif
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
#elif CASE == 6
// C6: as-written.p4([[# @LINE+4]]): [--Werror=type-error] error: 'x = 8w1 ++ 8w2 ++ 8w3'
// C6-NEXT: {{^}}        x = 8w1 ++ 8w2 ++ 8w3;
// C6-NEXT: {{^          \^$}}
// C6: Source expression '8w1 ++ 8w2 ++ 8w3' produces a result of type 'bit<24>'
        x = 8w1 ++ 8w2 ++ 8w3;
#elif CASE == 7
// C7: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'y'
// C7: Source expression '(8w1 ++ 8w2) + 1' produces a result of type 'bit<16>' which cannot be assigned to a left-value with type 'bit<8>'
        bit<8> y = (8w1 ++ 8w2) + 1;
        x = (bit<16>)y;
#elif CASE == 8
// C8: as-written.p4([[# @LINE+4]]): [--Werror=type-error] error: '(bit<8>)1 .. 3'
// C8: Source expression '(bit<8>)1' produces a result of type 'bit<8>' which cannot be assigned to a left-value with type 'bit<16>'
// C8-NEXT: {{^}}        for (bit<16> i in (bit<8>)1 .. 3) { x = i; }
// C8-NEXT: {{^                          \^{9}$}}
        for (bit<16> i in (bit<8>)1 .. 3) { x = i; }
#elif CASE == 9
// C9: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: '1 .. 8w3'
// C9: Source expression '1' produces a result of type 'bit<8>'
        for (bit<16> i in 1 .. 8w3) { x = i; }
#elif CASE == 10
// C10: as-written.p4([[# @LINE+3]]): [--Werror=type-error] error: 'static_assert(x == 4, "four")'
// C10: as-written.p4([[# @LINE+2]]): x == 4: argument used for directionless parameter 'check' must be a compile-time constant
// C10-NEXT: {{^}}        static_assert(x == 4, "four");
        static_assert(x == 4, "four");
#elif CASE == 11
// C11: as-written.p4([[# @LINE+1]]): [--Werror=type-error] error: 'x' with type 'bit<16>' cannot be compared to '8w1 ++ 8w2 ++ 8w3' with type 'bit<24>'
        if (x == 8w1 ++ 8w2 ++ 8w3) { x = 1; }
#elif CASE == 12
// C12: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: 'f(8w1 ++ 8w2)'
// C12: Type of argument '8w1 ++ 8w2' (bit<16>) does not match type of parameter 'a' (bit<8>)
        x = (bit<16>)f(8w1 ++ 8w2);
#elif CASE == 13
        t.apply();
#elif CASE == 14
// C14: as-written.p4([[# @LINE+2]]): [--Werror=type-error] error: '(bool)(x + 1)'
// C14: Cannot cast from 'bit<16>' to 'bool'
        if ((bool)(x + 1)) { x = 1; }
#else
        x = g(1);
#endif
    }
}
control CT(inout bit<16> x);
package Pk(CT c);
Pk(C()) main;
