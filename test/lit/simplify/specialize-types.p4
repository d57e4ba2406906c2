// REQUIRES: p4-parser
// Generic struct-like types used with concrete arguments get one copy per
// signature, declared after the last declaration it needs, and the uses
// name the copy.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 CheckCoreMethods --dump %t %s
// RUN: cat %t/specialize-types-*FrontEnd_*_CheckCoreMethods.p4 | FileCheck %s
// RUN: %qzm-toy %s
#include <core.p4>

// A copy found in a later round (S_bit32, inside G_bit32) still goes
// right after S, ahead of the copies placed before it.
// CHECK:      struct S<T> {
// CHECK:      struct S_bit32 {
// CHECK-NEXT:   bit<32> f;
// CHECK-NEXT: }
// CHECK:      struct S_bit8 {
// CHECK-NEXT:   bit<8> f;
// CHECK-NEXT: }
// CHECK:      struct S_bit16_0 {
// CHECK-NEXT:   bit<16> f;
// CHECK-NEXT: }
// CHECK:      struct S_bit16 {
// CHECK:      header H<T> {
// CHECK:      header H_bit16 {
// CHECK-NEXT:   bit<16> v;
// CHECK:      struct G<T> {
// CHECK-NEXT:   S<T> s;
// CHECK:      struct G_bit32 {
// CHECK-NEXT:   S_bit32 s;
// CHECK:      struct Use {
// CHECK-NEXT:   S_bit8 {{ *}}a;
// CHECK-NEXT:   H_bit16 {{ *}}h;
// CHECK-NEXT:   G_bit32 {{ *}}g;
// CHECK-NEXT:   S_bit16_0 b;
// CHECK:      control C(inout S_bit8 x) {
// CHECK:      S_bit8 local = (S_bit8){f = 8w1};
struct S<T> { T f; }
// The name S_bit16 is taken, so that copy is named S_bit16_0.
struct S_bit16 { bit<8> taken; }
header H<T> { T v; }
struct G<T> { S<T> s; }
struct Use {
    S<bit<8>> a;
    H<bit<16>> h;
    G<bit<32>> g;
    S<bit<16>> b;
}
control C(inout S<bit<8>> x) {
    apply {
        S<bit<8>> local = (S<bit<8>>){ f = 1 };
        x = local;
    }
}

package Main();
Main() main;
