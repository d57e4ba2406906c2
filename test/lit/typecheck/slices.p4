// Slices, slices with base and width, and concatenation.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

control C(inout bit<8> a, inout bit<16> w, in bit<8> i, inout int<4> s, inout bool b,
          inout bit<12> t) {
    apply {
        a = w[7:0];
        a[3:0] = 4w1;
        a = w[15:8];
        t = a ++ s;
        a[8:0] = 0;
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: Bit index 8 greater than width 8
        a[i:0] = 0;
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: i: slice bit index values must be constants
        a = b[1:0];
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: b[1:0]: bit extraction only defined for bit<> types
        i[1:0] = 0;
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: Expression i[1:0] cannot be the target of an assignment
        a = w[i+:8];
        a = w[8+:8];
        a = w[9+:8];
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: w[9+:8]: Bit index 16 greater than width 16
        a = w[0+:i];
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: i: slice bit index values must be constants
        w = a ++ 1;
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: a ++ 1: Concatenation not defined on bit<8> and int
// CHECK-DAG: slices.p4([[# @LINE-2]]): {{.*}}error: Please specify a width for the operand 1 of a concatenation
        w = "x" ++ a;
// CHECK-DAG: slices.p4([[# @LINE-1]]): {{.*}}error: "x" ++ a: Concatenation not defined on string and bit<8>
// CHECK-NOT: Please specify a width for the operand "x"
    }
}
// CHECK: 9 errors encountered
