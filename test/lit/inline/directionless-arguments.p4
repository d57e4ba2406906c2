// REQUIRES: p4include
// An action called from another takes a directionless argument as an in
// parameter does: an argument that names storage is copied into a variable
// at the call, as the callee's body may write what it reads, while a
// constant stands for the parameter. A call in an argument stays behind
// whether the parameter is used or not.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --Wdisable=unused --top4 FrontEnd_.*_InlineActions --dump %t %s
// RUN: FileCheck %s --input-file %t/directionless-arguments-0001-FrontEnd_*_InlineActions.p4
#include <core.p4>
header H { bit<8> a; bit<8> b; bit<8> y; }
extern bit<8> f(inout bit<8> x);
control C(inout H h) {
    action a0(bit<8> q) { h.a = 7; h.b = q; }
    action u(bit<8> q) { }
    action a1() { a0(h.a); }
    action a2() { a0(5); }
    action a3() { u(f(h.y)); }
    table t { key = { h.a : exact; } actions = { a1; a2; a3; } }
    apply { t.apply(); }
}
control CT(inout H h);
package Pk(CT c);
Pk(C()) main;

// CHECK-LABEL: control C(inout H h) {
// CHECK-NEXT:    bit<8> tmp;
// CHECK-NEXT:    @name("a1") action a1_0() {
// CHECK-NEXT:        @inlinedFrom("a0") {
// CHECK-NEXT:            @name("q") bit<8> q = h.a;
// CHECK-NEXT:            h.a = 8w7;
// CHECK-NEXT:            h.b = q;
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("a2") action a2_0() {
// CHECK-NEXT:        @inlinedFrom("a0") {
// CHECK-NEXT:            h.a = 8w7;
// CHECK-NEXT:            h.b = 8w5;
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("a3") action a3_0() {
// CHECK-NEXT:        tmp = f(h.y);
// CHECK-NEXT:        @inlinedFrom("u") {
// CHECK-NEXT:        }
// CHECK-NEXT:    }
