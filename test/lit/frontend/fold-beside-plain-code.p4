// REQUIRES: p4include
// Code that can fold nothing is left as it is, but what stands beside it or
// inside it still folds: a width given by a constant (in a field's type and
// in a cast), a constant argument of a call with and without type arguments,
// a statement in a nested block of plain copies. An unused parameter of an
// action made of plain copies is still reported.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_ConstantFolding --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: cat %t/fold-beside-plain-code-0001-FrontEnd_*_ConstantFolding.p4 | FileCheck %s
// CHECK-LABEL: header h_t {
// CHECK-NEXT:  bit<8> f;
// CHECK-LABEL: action a(bit<8> x, bit<8> unusedArg) {
// CHECK-NEXT:  h.g = x;
// CHECK-NEXT:  h.f = h.g;
// CHECK-LABEL: apply {
// CHECK-NEXT:  m = (bit<32>)h.g;
// CHECK-NEXT:  h.g = (bit<8>)m;
// CHECK-NEXT:  use<bit<8>>(h.g, 8w11);
// CHECK-NEXT:  use(h.g, 8w11);
// CHECK-NEXT:  {
// CHECK-NEXT:  h.g = h.f;
// CHECK-NEXT:  {
// CHECK-NEXT:  h.f = 8w11;
#include <core.p4>
const bit<32> W = 8;
const bit<8> k = 11;
header h_t { bit<(W)> f; bit<8> g; }
extern void use<T>(in T a, in bit<8> b);
control C(inout h_t h, inout bit<32> m) {
    action a(bit<8> x, bit<8> unusedArg) {
// WARN: fold-beside-plain-code.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'unusedArg' is unused
        h.g = x;
        h.f = h.g;
    }
    table t {
        key = { h.f : exact; m : ternary; }
        actions = { a; }
    }
    apply {
        m = (bit<32>)h.g;
        h.g = (bit<(W)>)m;
        use<bit<8>>(h.g, k);
        use(h.g, k);
        {
            h.g = h.f;
            { h.f = k; }
        }
        t.apply();
    }
}
control Ctl(inout h_t h, inout bit<32> m);
package Pkg(Ctl c);
Pkg(C()) main;
