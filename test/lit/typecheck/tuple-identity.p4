// Tuple and stack types written apart are the same type exactly when their
// components are: order, widths, signedness, nesting depth, struct field
// names and stack sizes all tell them apart.
// RUN: %not %typecheck-driver %s 2>&1 | FileCheck %s
// CHECK-NOT: Compiler Bug
struct S { bit<8> a; bit<16> b; }
struct R { bit<8> a; bit<16> c; }
header H { bit<8> a; }
control C() {
    apply {
        tuple<bit<8>, bit<16>> x1;
        tuple<bit<8>, bit<16>> y1 = x1;
        // CHECK-NOT: error: 'y1'
        tuple<bit<16>, bit<8>> y2 = x1;
        // CHECK: tuple-identity.p4([[# @LINE-1]]): [--Werror=type-error] error: 'y2'
        tuple<tuple<bit<8>, bit<16>>> n1;
        tuple<tuple<bit<8>, bit<16>>> n2 = n1;
        // CHECK-NOT: error: 'n2'
        tuple<tuple<tuple<bit<8>, bit<16>>>> n3 = n1;
        // CHECK: tuple-identity.p4([[# @LINE-1]]): [--Werror=type-error] error: 'n3'
        tuple<S, bool> s1;
        tuple<S, bool> s2 = s1;
        // CHECK-NOT: error: 's2'
        tuple<R, bool> s3 = s1;
        // CHECK: tuple-identity.p4([[# @LINE-1]]): [--Werror=type-error] error: 's3'
        H[2] h2;
        H[3] h3;
        tuple<H[2]> a1 = { h2 };
        tuple<H[2]> a2 = a1;
        // CHECK-NOT: error: 'a2'
        tuple<H[3]> a3 = a1;
        // CHECK: tuple-identity.p4([[# @LINE-1]]): [--Werror=type-error] error: 'a3'
        tuple<int<8>, bit<16>> i1 = x1;
        // CHECK: tuple-identity.p4([[# @LINE-1]]): [--Werror=type-error] error: 'i1'
    }
}
