// REQUIRES: p4-parser, p4include
// Constructor calls inside controls and parsers become instances declared
// right before the local that uses them, inner calls first; the main
// package's instantiation at the top level is left alone.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --excludeFrontendPasses UniqueNames --top4 MoveConstructors --dump %t %s
// RUN: FileCheck %s --input-file %t/move-constructors-0001-FrontEnd_*_MoveConstructors.p4
#include <core.p4>
extern E { E(); void f(); }
extern W { W(E e); void g(); }
extern X { X(W w); }
control C(inout bit<8> x) {
    bit<8> tmp = 0;
    W(E()) w1;
    X(W(E())) x1;
    E() plain;
    apply { plain.f(); }
}
parser P(out bit<8> v) {
    X(W(E())) px;
    state start {
        transition accept;
    }
}
control DT(inout bit<8> x);
control D(inout bit<8> x) { apply { } }
package Pk(DT d);
Pk(D()) main;
// "tmp" is taken by the control's variable.
// CHECK-LABEL: control C(inout bit<8> x) {
// CHECK-NEXT:    bit<8> tmp;
// CHECK-NEXT:    E() tmp_0;
// CHECK-NEXT:    W(tmp_0) w1;
// CHECK-NEXT:    E() tmp_1;
// CHECK-NEXT:    W(tmp_1) tmp_2;
// CHECK-NEXT:    X(tmp_2) x1;
// CHECK-NEXT:    E() plain;
// CHECK-LABEL: parser P(out bit<8> v) {
// CHECK-NEXT:    E() tmp_3;
// CHECK-NEXT:    W(tmp_3) tmp_4;
// CHECK-NEXT:    X(tmp_4) px;
// CHECK:       Pk(D()) main;
