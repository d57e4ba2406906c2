// A header stack whose size is not a constant gets a diagnostic.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
// CHECK-NOT: Compiler Bug

header H { bit<8> f; }
control C(in bit<8> n) {
    H[n] stack;
    apply { }
}
// CHECK: faults.p4([[# @LINE-3]]): {{.*}}error: header H[?]: Size of header stack type should be a constant
// CHECK: errors encountered
