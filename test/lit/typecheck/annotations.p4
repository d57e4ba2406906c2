// Structured annotations take compile-time constants of type int, string
// or bool; other annotations are not checked.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s

@free(anything goes here + 1)
@good[n=1, s="text", b=true]
@sized[n=8w1]
// CHECK-DAG: annotations.p4([[# @LINE-1]]): {{.*}}error: 8w1: illegal type for structured annotation; must be int, string or bool
@list[1, "two", false]
extern E { E(); }
control C(in bit<8> x) {
    @nonconstant[v=x]
// CHECK-DAG: annotations.p4([[# @LINE-1]]): {{.*}}error: x: structured annotation must be compile-time constant values
    bit<8> y;
    apply { }
}
// CHECK: errors encountered
