// REQUIRES: p4-parser, p4include
// Unreachable parser states go; chains of states that follow one another
// unconditionally and that nothing else enters merge into their first state.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --excludeFrontendPasses UniqueNames --top4 SimplifyParsers --dump %t %s
// RUN: FileCheck %s --input-file %t/simplify-parsers-0001-FrontEnd_*_SimplifyParsers.p4
#include <core.p4>
parser P(out bit<8> v) {
    state start { v = 1; transition a; }
    state a { v = 2; transition b; }
    state b { v = 3; transition accept; }
    state orphan { transition accept; }
}
parser Q(out bit<8> v) {
    state start { v = 1; transition a; }
    state a { v = 2; transition b; }
    @name("bee") state b { v = 3; transition accept; }
}
parser R(out bit<8> v) {
    state start { transition select (v) { 1: c; default: d; } }
    state c { transition select (v) { default: e; } }
    state e { v = 5; transition accept; }
    state d { transition select (v) { 2: e2; } }
    state e2 { transition d2; }
    state d2 { transition d2; }
}
// Chains found whatever the order the states are declared in; each merges
// into its first state, in that state's place.
parser S(out bit<8> v) {
    state z { v = 9; transition accept; }
    state y { v = 8; transition z; }
    state x { v = 7; transition y; }
    state start { transition select (v) { 1: x; default: w; } }
    state w { v = 6; transition w2; }
    state w2 { transition accept; }
}
// CHECK-LABEL: parser P(out bit<8> v) {
// CHECK-NEXT:    state start {
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3;
// CHECK-NEXT:      transition accept;
// CHECK-NEXT:    }
// CHECK-NEXT:  }
// An annotated state ends the chain before it.
// CHECK-LABEL: parser Q(out bit<8> v) {
// CHECK-NEXT:    state start {
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
// CHECK-NEXT:      transition b;
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("bee") state b {
// A lone default case links like a plain transition; a select without a
// default may go to reject, and a state entered twice is never merged.
// CHECK-LABEL: parser R(out bit<8> v) {
// CHECK:         state c {
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}5;
// CHECK-NEXT:      transition accept;
// CHECK-NEXT:    }
// CHECK-NEXT:    state d {
// CHECK-NEXT:      transition select(v) {
// CHECK-NEXT:        2: e2;
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    state e2 {
// CHECK-NEXT:      transition d2;
// CHECK-NEXT:    }
// CHECK-NEXT:    state d2 {
// CHECK-LABEL: parser S(out bit<8> v) {
// CHECK-NEXT:    state x {
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}7;
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}8;
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}9;
// CHECK-NEXT:      transition accept;
// CHECK-NEXT:    }
// CHECK-NEXT:    state start {
// CHECK:         state w {
// CHECK-NEXT:      v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}6;
// CHECK-NEXT:      transition accept;
// CHECK-NEXT:    }
// CHECK-NEXT:  }

package Main();
Main() main;
