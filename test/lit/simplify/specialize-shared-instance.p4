// REQUIRES: p4-parser
// A copy shares with its original the instances that no argument changes.
// Here K1 is copied for Top in the first round and still instantiated by
// K2, which has parameters of its own; in the next round the instance that
// K1 and its copy share is copied for the copy only. Rewritten in K1 too,
// it named a copy declared after K1, and the type check stopped with an
// internal error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_SpecializeAll --dump %t %s
// RUN: cat %t/specialize-shared-instance-*FrontEnd_*_SpecializeAll.p4 | FileCheck %s
#include <core.p4>
header H { bit<8> v; bit<8> w; }
control K0(inout H m)(bit<8> c) {
    apply { m.v = m.v + c; }
}
control K1(inout H m)(bit<8> c) {
    K0(8w4) k;
    apply { k.apply(m); m.w = m.w + c; }
}
control K2(inout H m)(bit<8> c) {
    K1(8w2) s;
    apply { s.apply(m); m.w = m.w + c; }
}
control Top(inout H m) {
    K1(8w3) s1;
    K2(8w5) s2;
    apply { s1.apply(m); s2.apply(m); }
}
control TopT(inout H m);
package Pkg(TopT t);
Pkg(Top()) main;

// CHECK-NOT:  control K1(
// CHECK:      control K0_0(inout H m) {
// CHECK-NEXT:     apply {
// CHECK-NEXT:         m.v = m.v + 8w4;
// CHECK:      control K1_0(inout H m) {
// CHECK-NEXT:     @name("k") K0_0() k_0;
// CHECK:              m.w = m.w + 8w3;
// CHECK:      control K0_1(inout H m) {
// CHECK-NEXT:     apply {
// CHECK-NEXT:         m.v = m.v + 8w4;
// CHECK:      control K1_1(inout H m) {
// CHECK-NEXT:     @name("k") K0_1() k_0;
// CHECK:              m.w = m.w + 8w2;
// CHECK:      control K2_0(inout H m) {
// CHECK-NEXT:     @name("s") K1_1() s_0;
// CHECK:      control Top(inout H m) {
// CHECK-NEXT:     @name("s1") K1_0() s1_0;
// CHECK-NEXT:     @name("s2") K2_0() s2_0;
