// REQUIRES: p4-parser
// Parsers and controls instantiated with constant arguments are copied with
// the arguments put in; the copy is declared before the declaration that
// holds the instantiation, and the copied originals go when unused.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses WarnAboutUnusedDeclarations --top4 SpecializeAll --dump %t %s
// RUN: cat %t/specialize-all-*FrontEnd_*_SpecializeAll.p4 | FileCheck %s
#include <core.p4>

header H { bit<8> f; }

control Inner(inout H h)(bit<8> k) { apply { h.f = k; } }
parser P<T>(inout T v) { state start { transition accept; } }
control Outer(inout H h) {
    Inner(8w3) i;
    Inner(8w4) j;
    apply { i.apply(h); j.apply(h); }
}
control Top(inout H h) {
    Outer() o;
    apply { o.apply(h); }
}
control TopT(inout H h);
package Pkg(TopT t, TopT u);

// CHECK-NOT:  control Inner(
// CHECK:      control Inner_0(inout H h) {
// CHECK-NEXT:   apply {
// CHECK-NEXT:     h.f = 8w3;
// CHECK:      control Inner_1(inout H h) {
// CHECK-NEXT:   apply {
// CHECK-NEXT:     h.f = 8w4;
// CHECK:      control Outer(inout H h) {
// CHECK-NEXT:   @name("i") Inner_0() i_0;
// CHECK-NEXT:   @name("j") Inner_1() j_0;
// A package is never copied; its constant-argument constructor calls are,
// with the copies right before it.
// CHECK:      control Inner_2(inout H h) {
// CHECK-NEXT:   apply {
// CHECK-NEXT:     h.f = 8w9;
// CHECK:      Pkg(Top(), Inner_2()) main;
Pkg(Top(), Inner(8w9)) main;
