// Method, function and action calls.
match_kind { exact }
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
action NoAction() { }

extern void ext<T>(in T v);
extern bit<8> pick<T>(in T v);
extern E { E(); void m<T>(in T v); }
header H { bit<8> f; }
bit<8> twice(in bit<8> v) { return v + v; }
control C(inout bit<8> x, in bit<8> i, inout H h) {
    E() e;
    action a(inout bit<8> y, bit<8> z) { y = z; }
    action b(bit<8> y) { x = y; }
    table t { key = { x : exact; } actions = { b; } }
    apply {
        ext(x);
        ext<bit<16>>(1);
        e.m<bit<8>>(x);
        x = pick(h) + twice(i);
        a(x, 1);
        a(z = 2, y = x);
        b(y = 3);
        x();
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: x() is not a method
        twice(i, i);
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: 'twice(i, i)'
// CHECK-DAG: Function type 'twice' does not match invocation type
        a(i, 1);
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: i: must be a left-value
        a(1);
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: 1: must be a left-value
        b<bit<8>>(1);
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: {{.*}}Cannot supply type parameters for an action invocation
    }
}
action outer() { }
parser P(inout bit<8> x) {
    state start {
        outer();
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: outer(): Action calls are not allowed within parsers
        transition accept;
    }
}
bit<8> f(in bit<8> v) { outer(); return v; }
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: outer(): Functions cannot call actions
control D(inout bit<8> x) {
    table t { key = { x : exact; } actions = { outer; } }
    action bad() { t.apply(); }
// CHECK-DAG: calls.p4([[# @LINE-1]]): {{.*}}error: t.apply(): apply cannot be called from actions
    apply { }
}
// CHECK: 8 errors encountered
