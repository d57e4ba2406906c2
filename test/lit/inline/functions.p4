// REQUIRES: p4include
// A statement that calls a function becomes a block marked "inlinedFrom":
// copies of the arguments, the body with its parameters replaced, the
// copies back, the result variable, and what is left of the statement. An
// inout argument that is a local of the caller stands for its parameter,
// unless it shares storage with another argument (the same variable twice,
// a header and its field): then it is copied in and out, so the call keeps
// its meaning. A return inside a block of the callee ends the copied body
// only (the front end's return removal is left out here to show it).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --excludeFrontendPasses P4::RemoveReturns --top4 FrontEnd_.*_InlineFunctions --dump %t %s
// RUN: FileCheck %s --input-file %t/functions-0001-FrontEnd_*_InlineFunctions.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
void twice(inout bit<8> a, inout bit<8> b) { a = a + 1; b = b + 1; }
void inc(inout bit<8> a) { a = a + 1; }
void both(inout H hh, inout bit<8> f) { hh.f = 1; f = f + 2; }
bit<8> addOne(in bit<8> a) { return a + 1; }
bit<8> clampUp(in bit<8> v) {
    if (v > 4) { return v; }
    return 4;
}
bit<8> user(in bit<8> y) {
    bit<8> x = y;
    inc(x);
    twice(x, x);
    H loc = { 1, 2 };
    both(loc, loc.f);
    return x + loc.f;
}
control C(inout H h, inout bit<8> x) {
    apply {
        h.f = addOne(h.f) + 1;
        if (clampUp(x) == 4) { h.g = user(x); }
    }
}
control CT(inout H h, inout bit<8> x);
package Pk(CT c);
Pk(C()) main;

// The functions are gone once no call is left.
// CHECK-NOT:   addOne(
// CHECK-LABEL: control C(inout H h, inout bit<8> x) {
// CHECK-NEXT:    apply {
// CHECK-NEXT:        @inlinedFrom("addOne") {
// CHECK-NEXT:            bit<8> a_2;
// CHECK-NEXT:            a_2 = h.f;
// CHECK-NEXT:            bit<8> inlinedRetval;
// CHECK-NEXT:            inlinedRetval = a_2 + 8w1;
// CHECK-NEXT:            h.f = inlinedRetval + 8w1;
// CHECK-NEXT:        }
// CHECK-NEXT:        @inlinedFrom("clampUp") {
// CHECK-NEXT:            bit<8> v_0;
// CHECK-NEXT:            v_0 = x;
// CHECK-NEXT:            bool hasReturned = false;
// CHECK-NEXT:            bit<8> retval;
// CHECK-NEXT:            if (v_0 > (bit<8>)4) {
// CHECK-NEXT:                hasReturned = true;
// CHECK-NEXT:                retval = v_0;
// CHECK-NEXT:            }
// CHECK-NEXT:            if (!hasReturned) {
// CHECK-NEXT:                {
// CHECK-NEXT:                    hasReturned = true;
// CHECK-NEXT:                    retval = (bit<8>)8w4;
// CHECK-NEXT:                }
// CHECK-NEXT:            }
// CHECK-NEXT:            bit<8> inlinedRetval_0;
// CHECK-NEXT:            inlinedRetval_0 = retval;
// CHECK-NEXT:            if (inlinedRetval_0 == (bit<8>)4) @inlinedFrom("user") {
// CHECK-NEXT:                bit<8> y_0;
// CHECK-NEXT:                y_0 = x;
// CHECK-NEXT:                @name("x") bit<8> x_1;
// CHECK-NEXT:                @name("loc") H loc;
// CHECK-NEXT:                x_1 = y_0;
// CHECK-NEXT:                @inlinedFrom("inc") {
// CHECK-NEXT:                    x_1 = x_1 + 8w1;
// CHECK-NEXT:                }
// CHECK-NEXT:                @inlinedFrom("twice") {
// CHECK-NEXT:                    bit<8> a_1;
// CHECK-NEXT:                    a_1 = x_1;
// CHECK-NEXT:                    bit<8> b_0;
// CHECK-NEXT:                    b_0 = x_1;
// CHECK-NEXT:                    a_1 = a_1 + 8w1;
// CHECK-NEXT:                    b_0 = b_0 + 8w1;
// CHECK-NEXT:                    x_1 = a_1;
// CHECK-NEXT:                    x_1 = b_0;
// CHECK-NEXT:                }
// CHECK-NEXT:                loc = (H){f = 8w1,g = 8w2};
// CHECK-NEXT:                @inlinedFrom("both") {
// CHECK-NEXT:                    H hh_0;
// CHECK-NEXT:                    hh_0 = loc;
// CHECK-NEXT:                    bit<8> f_0;
// CHECK-NEXT:                    f_0 = loc.f;
// CHECK-NEXT:                    hh_0.f = (bit<8>)8w1;
// CHECK-NEXT:                    f_0 = f_0 + 8w2;
// CHECK-NEXT:                    loc = hh_0;
// CHECK-NEXT:                    loc.f = f_0;
// CHECK-NEXT:                }
// CHECK-NEXT:                bit<8> inlinedRetval_1;
// CHECK-NEXT:                inlinedRetval_1 = x_1 + loc.f;
// CHECK-NEXT:                h.g = inlinedRetval_1;
// CHECK-NEXT:            }
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// CHECK-NEXT: }
