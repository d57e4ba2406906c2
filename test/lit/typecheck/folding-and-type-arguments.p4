// Operators over constants are folded while they are typed, so a negative
// operand written as an expression is seen as one; a call with explicit type
// arguments is typed through its specialized callee.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
extern T id<T>(in T x);
control C(inout bit<8> y, inout int<8> z) {
    apply {
        y = id<bit<8>>(y);
        z = z % -(1 + 1);
// CHECK: folding-and-type-arguments.p4([[@LINE-1]]): [--Werror=type-error] error: z % -(1 + 1): Cannot operate on signed values
    }
}
// CHECK: 1 errors encountered, aborting compilation
