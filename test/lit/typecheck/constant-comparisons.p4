// A comparison of a constant with an integer literal is a constant itself,
// whichever side the literal is on: it may be the argument of a
// directionless parameter. A comparison with a variable may not.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck --implicit-check-not=error: %s
extern bool static_assert(bool check);
extern E { E(bool flag); }

const bit<32> WINDOW = 1024;
const bool LEFT = static_assert(WINDOW == 1024);
const bool RIGHT = static_assert(1024 == WINDOW);
const bool BELOW = static_assert(WINDOW - 1 < 1024);
const bool MASKED = static_assert((WINDOW & (WINDOW - 1)) == 0);

control C(inout bit<32> x) {
    E(WINDOW != 7) good;
    E(x != 7) bad;
// CHECK: constant-comparisons.p4([[# @LINE-1]]): [--Werror=type-error] error: x != (bit<32>)7: cannot evaluate to a compile-time constant
    apply { }
}
