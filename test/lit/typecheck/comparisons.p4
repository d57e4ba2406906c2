// Comparisons and casts.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
action NoAction() { }

header H { bit<8> f; }
struct S { bit<8> f; }
extern X { X(); }
extern G<T> { G(); }
bit<8> fn1(in bit<8> v) { return v; }
bit<8> fn2(in bit<8> v) { return v; }
extern void ef(in bit<8> v);
control C(inout bit<8> a, inout bit<16> w, inout bool b, inout H h, inout S s, inout int<8> i) {
    X() x;
    G<bit<8>>() g1;
    G<bit<8>>() g2;
    action act() { }
    table t { actions = { act; } }
    apply {
        b = a == 1 && 1 != a && a < 2 && a >= w[7:0];
        b = h == h && s == s && s == { f = 1 };
        b = a < w;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: a < w: not defined on bit<8> and bit<16>
        b = b < b;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: b < b: not defined on bool and bool
        b = a == w;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: 'a' with type 'bit<8>' cannot be compared to 'w' with type 'bit<16>'
        b = x == x;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: x and x: externs cannot be compared
        b = g1 == g2;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: g1 and g2: externs cannot be compared
        b = t.apply() == t.apply();
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: t.apply() and t.apply(): table application results cannot be compared
        b = fn1 == fn2;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: fn1 and fn2 cannot be compared
        b = ef != ef;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: ef and ef cannot be compared
        b = t.apply == t.apply;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: t.apply and t.apply cannot be compared
        b = { f = 1 } == { f = 2 };
// CHECK-DAG: cannot compare structure-valued expressions with unknown types
        a = (bit<8>)w;
        a = (bit<8>)i;
        b = (bool)1w1;
        a = (bit<8>)b;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: '(bit<8>)b'
// CHECK-DAG: Cannot cast from 'bool' to 'bit<8>'
        b = (bool)a;
// CHECK-DAG: comparisons.p4([[# @LINE-1]]): {{.*}}error: '(bool)a'
// CHECK-DAG: Cannot cast from 'bit<8>' to 'bool'
    }
}
// CHECK: 12 errors encountered
