// Assignments, if, switch and return statements, and select expressions.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
action NoAction() { }
match_kind { exact }
enum bit<8> Kind { One = 1 }
header H { bit<8> f; bit<16> g; }
bit<8> inc(in bit<8> v) { return v + 1; }
bit<8> noValue(in bit<8> v) { return; }
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: return : return with no expression in a function returning bit<8>
void noResult() { return 1; }
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: return 1: return expression in function with void return
parser P(inout H h, in Kind k, in bit<8> i) {
    state start {
        transition select(h.f, h.g) {
            (1, 2) : next;
            (0 &&& 1, 3 .. 4) : accept;
            default : reject;
        }
    }
    state next {
        transition select(k) {
            1 : accept;
            Kind.One : accept;
            _ : reject;
        }
    }
    state two {
        transition select(h.f, h.g) {
            1 : accept;
// CHECK-DAG: statements.p4([[# @LINE-2]]): {{.*}}error: Type mismatch { h.f, h.g } (tuple<bit<8>, bit<16>>) vs 1 (int)
            default : accept;
        }
    }
    state three {
        transition select(h) {
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: Expression '{ h }' with a component of type 'header H' cannot be used in 'select'
            default : accept;
        }
    }
    state four {
        transition select(i) {
            true : accept;
// CHECK-DAG: 'match' case label 'true' has type 'bool' which does not match the expected type 'bit<8>'
            default : accept;
        }
    }
}
control C(inout bit<8> x, in bit<8> i, inout bool b, inout H h) {
    action n() { }
    table t { key = { x : exact; } actions = { n; } }
    apply {
        x = 1;
        x += 1;
        x <<= 2;
        h.g = 0;
        x = inc(x);
        if (b) { exit; } else { return; }
        switch (x) {
            1 : { }
            2 : { }
            default : { }
        }
        i = 1;
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: Expression i cannot be the target of an assignment
        b += true;
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: +=: cannot be applied to 'b' with type 'bool'
        x <<= b;
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: <<=: cannot be applied with 'b' with type 'bool'
        if (x) { }
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: Condition of IfStatement does not evaluate to a bool but bit<8>
        switch (x) {
            i : { }
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: i: must be a compile-time constant
        }
        switch (t.apply().action_run) {
            n : { }
            inc : { }
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: inc is not a legal label (action name)
        }
        return 1;
// CHECK-DAG: statements.p4([[# @LINE-1]]): {{.*}}error: return 1: return with expression can only be used in a function
    }
}
// CHECK: 12 errors encountered
