// Unary, arithmetic, boolean, shift and conditional operators.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

enum bit<4> E { A = 1 }
control C(inout bit<8> a, inout bit<16> w, inout int<8> s, inout bool b, in E e,
          inout bit<4> n) {
    apply {
        a = a + w;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: a + w: Cannot operate on values with different widths 8 and 16
        a = a + s;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: a + s: Cannot operate on values with different signs
        a = b + a;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: +: cannot be applied to expression 'b' with type 'bool'
        a = "x" + "y";
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: +: cannot be applied to expression '"y"' with type 'string', did you mean to use '++'?
        a = "x" * "y";
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: *: cannot be applied to expression '"x"' with type 'string'
        s = s / s;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: s / s: Cannot operate on signed values
        b = b && a;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: b && a: not defined on bool and bit<8>
        b = !a;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: Cannot apply ! to value a of type bit<8>
        a = -b;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: Cannot apply - to value b of type bool
        a = ~b;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: Cannot apply operation '~' to expression 'b' with type 'bool'
        a = a << s;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: s: Shift amount must be an unsigned number
        a = a >> 2147483648;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: Shift amount too large: 2147483648
        a = b << 1;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: b << 1 left operand of shift must be a numeric type, not bool
        a = (bit<8>)(1 << a);
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: 1 << a: shift result type is arbitrary-precision int, but right operand is not constant; width of left operand of shift needs to be specified or both operands need to be constant
        a = a == 1 ? a : 2;
        a = a ? a : 2;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: Selector of ?: must be bool, not bit<8>
        a = b ? 1 : 2;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: Width must be specified for at least one of 1 or 2
        a = b ? a : w;
// CHECK-DAG: operators.p4([[# @LINE-1]]): {{.*}}error: '?:'
// CHECK-DAG: The expressions in a ?: conditional have different types 'bit<8>' and 'bit<16>'
    }
}
// CHECK: 17 errors encountered
