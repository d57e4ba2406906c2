// REQUIRES: p4-parser
// A generic function called with concrete type arguments gets a copy per
// call, declared right before the declaration that holds the call; a copy
// that calls generic functions itself gets their copies before it, in a
// later round, and no call names a copy that was not declared.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 CheckCoreMethods --dump %t %s
// RUN: cat %t/specialize-functions-*FrontEnd_*_CheckCoreMethods.p4 | FileCheck %s
// RUN: %qzm-toy %s
#include <core.p4>

header H { bit<8> f; bit<8> g; bit<16> w; }

// CHECK:      T id<T>(in T v) {
// CHECK:      T twice<T>(in T v) {
// CHECK-NEXT:   T a = id<T>(v);
// CHECK-NEXT:   return id<T>(a);
// A call in a top-level action has its copy placed before the action.
// CHECK:      bit<8> id_0(in bit<8> v) {
// CHECK:      action ta(inout bit<8> x) {
// CHECK-NEXT:   x = id_0(x);
// CHECK:      bit<8> id_1(in bit<8> v) {
// CHECK-NEXT:   return v;
// CHECK-NEXT: }
// CHECK-NEXT: bit<16> id_2(in bit<16> v) {
// CHECK:      bit<16> id_3(in bit<16> v) {
// CHECK:      bit<16> twice_0(in bit<16> v) {
// CHECK-NEXT:   bit<16> a = id_2(v);
// CHECK-NEXT:   return id_3(a);
// CHECK:      control C(
// CHECK:      h.f = id_1(h.g);
// CHECK-NEXT: h.w = twice_0(h.w);
T id<T>(in T v) { return v; }
T twice<T>(in T v) { T a = id<T>(v); return id<T>(a); }
action ta(inout bit<8> x) { x = id<bit<8>>(x); }
control C(inout H h) {
    apply {
        h.f = id<bit<8>>(h.g);
        h.w = twice<bit<16>>(h.w);
        ta(h.f);
    }
}

package Main();
Main() main;
