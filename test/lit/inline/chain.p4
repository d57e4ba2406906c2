// REQUIRES: p4include
// A chain of functions, each calling the next, is inlined callee first:
// each function receives its callee's body before it is copied into its
// own callers, so the innermost copy holds the first fresh names and every
// copy of a function keeps the names its body got when it was inlined. A
// call standing alone, a call that is a whole right side, and calls in
// the statements of a copied body all end up as nested blocks.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_InlineFunctions --dump %t %s
// RUN: FileCheck %s --input-file %t/chain-0001-FrontEnd_*_InlineFunctions.p4
#include <core.p4>
header H { bit<8> f; }
bit<8> f0(in bit<8> x) { return x; }
bit<8> f1(in bit<8> x) { return f0(x) + 1; }
bit<8> f2(in bit<8> x) { bit<8> r = f1(x); return r + 2; }
void g(inout bit<8> v) { v = f2(v); }
control C(inout H h) {
    apply {
        g(h.f);
        h.f = f2(h.f);
    }
}
control CT(inout H h);
package Pk(CT c);
Pk(C()) main;

// CHECK-LABEL: control C(inout H h) {
// CHECK-NEXT:     apply {
// CHECK-NEXT:         @inlinedFrom("g") {
// CHECK-NEXT:             bit<8> v_0;
// CHECK-NEXT:             v_0 = h.f;
// CHECK-NEXT:             @inlinedFrom("f2") {
// CHECK-NEXT:                 bit<8> x_2;
// CHECK-NEXT:                 x_2 = v_0;
// CHECK-NEXT:                 @name("hasReturned_1") bool hasReturned_4;
// CHECK-NEXT:                 @name("retval_1") bit<8> retval_4;
// CHECK-NEXT:                 @name("r") bit<8> r;
// CHECK-NEXT:                 hasReturned_4 = false;
// CHECK-NEXT:                 @inlinedFrom("f1") {
// CHECK-NEXT:                     bit<8> x_1;
// CHECK-NEXT:                     x_1 = x_2;
// CHECK-NEXT:                     @name("hasReturned_0") bool hasReturned_3;
// CHECK-NEXT:                     @name("retval_0") bit<8> retval_3;
// CHECK-NEXT:                     @name("tmp") bit<8> tmp_1;
// CHECK-NEXT:                     @name("tmp_0") bit<8> tmp_2;
// CHECK-NEXT:                     hasReturned_3 = false;
// CHECK-NEXT:                     @inlinedFrom("f0") {
// CHECK-NEXT:                         bit<8> x_0;
// CHECK-NEXT:                         x_0 = x_1;
// CHECK-NEXT:                         @name("hasReturned") bool hasReturned_2;
// CHECK-NEXT:                         @name("retval") bit<8> retval_2;
// CHECK-NEXT:                         hasReturned_2 = false;
// CHECK-NEXT:                         {
// CHECK-NEXT:                             hasReturned_2 = true;
// CHECK-NEXT:                             retval_2 = x_0;
// CHECK-NEXT:                         }
// CHECK-NEXT:                         bit<8> inlinedRetval;
// CHECK-NEXT:                         inlinedRetval = retval_2;
// CHECK-NEXT:                         tmp_1 = inlinedRetval;
// CHECK-NEXT:                     }
// CHECK-NEXT:                     tmp_2 = tmp_1 + 8w1;
// CHECK-NEXT:                     {
// CHECK-NEXT:                         hasReturned_3 = true;
// CHECK-NEXT:                         retval_3 = tmp_2;
// CHECK-NEXT:                     }
// CHECK-NEXT:                     bit<8> inlinedRetval_0;
// CHECK-NEXT:                     inlinedRetval_0 = retval_3;
// CHECK-NEXT:                     r = inlinedRetval_0;
// CHECK-NEXT:                 }
// CHECK-NEXT:                 {
// CHECK-NEXT:                     hasReturned_4 = true;
// CHECK-NEXT:                     retval_4 = r + 8w2;
// CHECK-NEXT:                 }
// CHECK-NEXT:                 bit<8> inlinedRetval_1;
// CHECK-NEXT:                 inlinedRetval_1 = retval_4;
// CHECK-NEXT:                 v_0 = inlinedRetval_1;
// CHECK-NEXT:             }
// CHECK-NEXT:             h.f = v_0;
// CHECK-NEXT:         }
// CHECK-NEXT:         @inlinedFrom("f2") {
// CHECK-NEXT:             bit<8> x_3;
// CHECK-NEXT:             x_3 = h.f;
// CHECK-NEXT:             @name("hasReturned_1") bool hasReturned_4;
// CHECK-NEXT:             @name("retval_1") bit<8> retval_4;
// CHECK-NEXT:             @name("r") bit<8> r;
// CHECK-NEXT:             hasReturned_4 = false;
// CHECK-NEXT:             @inlinedFrom("f1") {
// CHECK-NEXT:                 bit<8> x_1;
// CHECK-NEXT:                 x_1 = x_3;
// CHECK-NEXT:                 @name("hasReturned_0") bool hasReturned_3;
// CHECK-NEXT:                 @name("retval_0") bit<8> retval_3;
// CHECK-NEXT:                 @name("tmp") bit<8> tmp_1;
// CHECK-NEXT:                 @name("tmp_0") bit<8> tmp_2;
// CHECK-NEXT:                 hasReturned_3 = false;
// CHECK-NEXT:                 @inlinedFrom("f0") {
// CHECK-NEXT:                     bit<8> x_0;
// CHECK-NEXT:                     x_0 = x_1;
// CHECK-NEXT:                     @name("hasReturned") bool hasReturned_2;
// CHECK-NEXT:                     @name("retval") bit<8> retval_2;
// CHECK-NEXT:                     hasReturned_2 = false;
// CHECK-NEXT:                     {
// CHECK-NEXT:                         hasReturned_2 = true;
// CHECK-NEXT:                         retval_2 = x_0;
// CHECK-NEXT:                     }
// CHECK-NEXT:                     bit<8> inlinedRetval;
// CHECK-NEXT:                     inlinedRetval = retval_2;
// CHECK-NEXT:                     tmp_1 = inlinedRetval;
// CHECK-NEXT:                 }
// CHECK-NEXT:                 tmp_2 = tmp_1 + 8w1;
// CHECK-NEXT:                 {
// CHECK-NEXT:                     hasReturned_3 = true;
// CHECK-NEXT:                     retval_3 = tmp_2;
// CHECK-NEXT:                 }
// CHECK-NEXT:                 bit<8> inlinedRetval_0;
// CHECK-NEXT:                 inlinedRetval_0 = retval_3;
// CHECK-NEXT:                 r = inlinedRetval_0;
// CHECK-NEXT:             }
// CHECK-NEXT:             {
// CHECK-NEXT:                 hasReturned_4 = true;
// CHECK-NEXT:                 retval_4 = r + 8w2;
// CHECK-NEXT:             }
// CHECK-NEXT:             bit<8> inlinedRetval_2;
// CHECK-NEXT:             inlinedRetval_2 = retval_4;
// CHECK-NEXT:             h.f = inlinedRetval_2;
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT: }
