// REQUIRES: p4include
// When a function's last call takes over its body, the statements that
// earlier inlining brought in are left as they are only where they name no
// parameter. Inout arguments that are the caller's own parameters are used
// in place: `twice` works on `x` inside its copies of `bump`, `outer` and
// `three` on `w` and `y` inside their copies of `twice`, and the control
// binds those to fresh copies; the uses deep inside the copies of `bump`
// follow every time, whether a function is copied or taken over.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_InlineFunctions --dump %t %s
// RUN: FileCheck %s --input-file %t/take-over-rebinds-deep-uses-0001-FrontEnd_*_InlineFunctions.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
void bump(inout bit<8> z) { if (z > 3) { z = z + 1; } }
void twice(inout bit<8> x) { bump(x); bump(x); }
void outer(inout bit<8> w) { bit<8> v = w; twice(w); w = w + v; }
void three(inout bit<8> y) { twice(y); }
control C(inout H h) {
    apply {
        outer(h.f);
        three(h.g);
    }
}
control CT(inout H h);
package Pk(CT c);
Pk(C()) main;

// CHECK-LABEL: control C(inout H h) {
// CHECK-NEXT:     apply {
// CHECK-NEXT:         @inlinedFrom("outer") {
// CHECK-NEXT:             bit<8> w_0;
// CHECK-NEXT:             w_0 = h.f;
// CHECK-NEXT:             @name("v") bit<8> v;
// CHECK-NEXT:             v = w_0;
// CHECK-NEXT:             @inlinedFrom("twice") {
// CHECK-NEXT:                 @inlinedFrom("bump") {
// CHECK-NEXT:                     if (w_0 > 8w3) {
// CHECK-NEXT:                         w_0 = w_0 + 8w1;
// CHECK-NEXT:                     }
// CHECK-NEXT:                 }
// CHECK-NEXT:                 @inlinedFrom("bump") {
// CHECK-NEXT:                     if (w_0 > 8w3) {
// CHECK-NEXT:                         w_0 = w_0 + 8w1;
// CHECK-NEXT:                     }
// CHECK-NEXT:                 }
// CHECK-NEXT:             }
// CHECK-NEXT:             w_0 = w_0 + v;
// CHECK-NEXT:             h.f = w_0;
// CHECK-NEXT:         }
// CHECK-NEXT:         @inlinedFrom("three") {
// CHECK-NEXT:             bit<8> y_0;
// CHECK-NEXT:             y_0 = h.g;
// CHECK-NEXT:             @inlinedFrom("twice") {
// CHECK-NEXT:                 @inlinedFrom("bump") {
// CHECK-NEXT:                     if (y_0 > 8w3) {
// CHECK-NEXT:                         y_0 = y_0 + 8w1;
// CHECK-NEXT:                     }
// CHECK-NEXT:                 }
// CHECK-NEXT:                 @inlinedFrom("bump") {
// CHECK-NEXT:                     if (y_0 > 8w3) {
// CHECK-NEXT:                         y_0 = y_0 + 8w1;
// CHECK-NEXT:                     }
// CHECK-NEXT:                 }
// CHECK-NEXT:             }
// CHECK-NEXT:             h.g = y_0;
// CHECK-NEXT:         }
// CHECK-NEXT:     }
// CHECK-NEXT: }
