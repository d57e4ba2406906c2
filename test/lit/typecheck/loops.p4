// Loops over ranges, header stacks and lists.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
header H { bit<8> f; }
control C(inout H[2] st, inout bit<8> x) {
    apply {
        for (bit<8> i in 0 .. 3) { x = x + i; }
        for (H h in st) { x = h.f; }
        for (bit<8> b in st) { }
// CHECK-DAG: loops.p4([[# @LINE-1]]): {{.*}}error: b does not match header stack type header H[2]
        for (bit<8> k in x) { }
// CHECK-DAG: loops.p4([[# @LINE-1]]): {{.*}}error: Typechecking does not support iteration over this collection of type bit<8>
        // A bound that cannot be assigned to the loop variable is reported
        // under the range as written.
        for (bool e in 0 .. 1) { }
// CHECK-DAG: loops.p4([[# @LINE-1]]): {{.*}}error: '0 .. 1'{{$}}
        for (H e in 0 .. 1) { }
// CHECK-DAG: loops.p4([[# @LINE-1]]): {{.*}}error: '0 .. 1'{{$}}
        for (bit<8> j = 0; j < 2; j = j + 1) { x = x + j; }
        for (bit<8> j = 0; j + 1; j = j + 1) { }
// CHECK-DAG: loops.p4([[# @LINE-1]]): {{.*}}error: j + 1: the condition of a for loop does not evaluate to a bool but bit<8>
    }
}
// CHECK: 5 errors encountered
