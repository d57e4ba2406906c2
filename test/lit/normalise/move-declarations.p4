// REQUIRES: p4-parser, p4include
// Local declarations gather at the front of their action, function, control
// or parser; initializers met among statements stay behind as assignments.
// RUN: rm -rf %t && mkdir -p %t
// The renaming before it would only change the names checked here.
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --excludeFrontendPasses UniqueNames --top4 MoveDeclarations --dump %t %s
// RUN: FileCheck %s --input-file %t/move-declarations-0001-FrontEnd_*_MoveDeclarations.p4
#include <core.p4>
extern void g();
bit<8> fn(in bit<8> a) {
    const bit<8> k = 2;
    bit<8> r = a + k;
    return r;
}
action top(inout bit<8> v) {
    g();
    bit<8> x = 3;
    v = x;
    { bit<8> w; w = v; v = w; }
}
parser P(out bit<8> v) {
    bit<8> p0 = 7;
    state start {
        bit<8> s1;
        bit<8> s2 = 4;
        s1 = s2;
        v = s1 + p0;
        transition accept;
    }
}
control C(inout bit<8> x) {
    action a() { bit<8> t = x; x = t + 1; }
    table tb { actions = { a; } }
    bit<8> late = 5;
    apply {
        const bit<8> c = 1;
        bit<8> y = x;
        tb.apply();
        x = y + c + late;
    }
}
// A constant in a function stays; the variable moves, split.
// CHECK-LABEL: bit<8> fn(in bit<8> a) {
// CHECK-NEXT:    bit<8> r;
// CHECK-NEXT:    const bit<8> k = 8w2;
// CHECK-NEXT:    r = a + 8w2;
// CHECK-LABEL: action top(inout bit<8> v) {
// CHECK-NEXT:    bit<8> x;
// CHECK-NEXT:    bit<8> w;
// CHECK-NEXT:    g();
// CHECK-NEXT:    x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3;
// CHECK-NEXT:    v = x;
// CHECK-NEXT:    {
// CHECK-NEXT:      w = v;
// Parser locals keep their initializers; state variables become locals.
// CHECK-LABEL: parser P(out bit<8> v) {
// CHECK-NEXT:    bit<8> p0 = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}7;
// CHECK-NEXT:    bit<8> s1;
// CHECK-NEXT:    bit<8> s2;
// CHECK-NEXT:    state start {
// CHECK-NEXT:      s2 = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}4;
// CHECK-NEXT:      s1 = s2;
// The variable of an action inside a control becomes a control local.
// CHECK-LABEL: control C(inout bit<8> x) {
// CHECK-NEXT:    bit<8> t;
// CHECK-NEXT:    bit<8> late = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}5;
// CHECK-NEXT:    const bit<8> c = 8w1;
// CHECK-NEXT:    bit<8> y;
// CHECK-NEXT:    action a() {
// CHECK-NEXT:      t = x;
// CHECK:         apply {
// CHECK-NEXT:      y = x;
// CHECK-NEXT:      tb.apply();

package Main();
Main() main;
