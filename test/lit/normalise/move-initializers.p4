// REQUIRES: p4-parser, p4include
// Initializers of control and parser locals become the first assignments of
// the control's body or the parser's start state; a start state that is
// entered again is renamed behind a new start state.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --excludeFrontendPasses UniqueNames --top4 MoveInitializers --dump %t %s
// RUN: FileCheck %s --input-file %t/move-initializers-0001-FrontEnd_*_MoveInitializers.p4
#include <core.p4>
parser P(out bit<8> v) {
    bit<8> n = 1;
    state start {
        v = n;
        transition accept;
    }
}
parser Q(out bit<8> v) {
    bit<8> m = 2;
    state start {
        v = m;
        transition next;
    }
    state next {
        transition select (v) { 0: start; default: accept; }
    }
}
parser R(out bit<8> v) {
    bit<8> k = 3;
    state start {
        v = k;
        transition select (v) { 0: start; default: accept; }
    }
}
control C(inout bit<8> x) {
    bit<8> a = 1;
    bit<8> b = a + 1;
    apply { x = b; }
}
// A start state nobody enters again takes the assignments; a fresh name is
// still spent on it.
// CHECK-LABEL: parser P(out bit<8> v) {
// CHECK-NEXT:    bit<8> n;
// CHECK-NEXT:    state start {
// CHECK-NEXT:      n = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:      v = n;
// Parser simplification has merged Q's states "start" and "next" before.
// CHECK-LABEL: parser Q(out bit<8> v) {
// CHECK-NEXT:    bit<8> m;
// CHECK-NEXT:    state start {
// CHECK-NEXT:      m = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
// CHECK-NEXT:      transition start_1;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_1 {
// CHECK-NEXT:      v = m;
// CHECK-NEXT:      transition select(v) {
// CHECK-NEXT:        0: start_1;
// A state that loops to itself counts as entered again.
// CHECK-LABEL: parser R(out bit<8> v) {
// CHECK-NEXT:    bit<8> k;
// CHECK-NEXT:    state start {
// CHECK-NEXT:      k = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3;
// CHECK-NEXT:      transition start_2;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start_2 {
// CHECK-NEXT:      v = k;
// CHECK-NEXT:      transition select(v) {
// CHECK-NEXT:        0: start_2;
// CHECK-LABEL: control C(inout bit<8> x) {
// CHECK-NEXT:    bit<8> a;
// CHECK-NEXT:    bit<8> b;
// CHECK-NEXT:    apply {
// CHECK-NEXT:      a = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:      b = a + {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:      x = b;

package Main();
Main() main;
