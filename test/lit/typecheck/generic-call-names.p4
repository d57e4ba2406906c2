// Generic calls whose type parameters are named like the variables the
// type checker makes for call results.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
match_kind { exact }
extern R id<R>(in R v);
extern R_0 first<R_0, R>(in R_0 a, in R b);
extern void opt<R>(@optional in R v);
extern Box<R> { Box(); R get(); void put(in R v); }
R twice<R>(in R v) { return v; }
control C(inout bit<8> x, inout bit<4> n) {
    Box<bit<4>>() box;
    apply {
        x = id(x);
        x = first(x, n);
        n = first(n, x);
        x = first(n, x);
// CHECK-DAG: generic-call-names.p4([[# @LINE-1]]): Source expression 'first(n, x)' produces a result of type 'bit<4>' which cannot be assigned to a left-value with type 'bit<8>'
        bit<16> w = id(x);
// CHECK-DAG: generic-call-names.p4([[# @LINE-1]]): Source expression 'id(x)' produces a result of type 'bit<8>' which cannot be assigned to a left-value with type 'bit<16>'
        x = twice(x);
        opt();
        opt(x);
        box.put(n);
        n = box.get();
        x = box.get();
// CHECK-DAG: generic-call-names.p4([[# @LINE-1]]): Source expression 'box.get()' produces a result of type 'bit<4>' which cannot be assigned to a left-value with type 'bit<8>'
    }
}
// CHECK: 3 errors encountered
