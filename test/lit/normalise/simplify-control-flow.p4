// REQUIRES: p4-parser, p4include
// Control-flow simplification, as the program reads right after its first run.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses P4::PassRepeated --top4 FrontEndDump --dump %t %s 2>%t/err
// RUN: FileCheck %s --input-file %t/simplify-control-flow-0001-FrontEnd_*_FrontEndDump.p4
// RUN: FileCheck --check-prefix=WARN %s --input-file %t/err
#include <core.p4>

extern bit<8> f();
@noSideEffects extern bit<8> g();
header h_t { bit<8> a; }

parser P(out bit<8> v) {
    state start {
        ;
        { v = 1; }
        transition accept;
    }
}
// CHECK-LABEL: state start {
// CHECK-NEXT:    v = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:    transition accept;

control C(inout bit<8> x, inout bit<8> y, inout bit<8> z, inout h_t h) {
    action a() {}
    table t { actions = { a; } }
    apply {
        if (x == y) {} else {}
        if (f() == 1) {}
        // Calls free of side effects do not keep an empty if.
        if (h.isValid()) {}
        if (g() == 1 && !h.isValid()) {} else {}
        if (!(x == 1)) { x = 1; }
        if (!(x == 2)) { x = 2; } else { y = 2; }
        if (!!(x == 3)) { x = 3; }
        x = 4;
        { y = 5; { z = 6; } }
        { bit<8> q = 1; z = q; }
        @name("n") { y = 8; }
        switch (x) { 1: { a(); } 2: 3: }
        switch (x) { }
        switch (t.apply().action_run) { }
        switch (f()) { }
    }
}
// The body of an action stays a block.
// CHECK-LABEL: action a() {
// CHECK-NEXT:  }
// CHECK-LABEL: apply {
// CHECK-NEXT:    if (f() == {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1) {
// CHECK-NEXT:      ;
// CHECK-NEXT:    }
// CHECK-NEXT:    if (x == {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1) {
// CHECK-NEXT:      ;
// CHECK-NEXT:    } else {
// CHECK-NEXT:      x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:    }
// CHECK-NEXT:    if (x == {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2) {
// CHECK-NEXT:      y = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
// CHECK-NEXT:    } else {
// CHECK-NEXT:      x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}2;
// CHECK-NEXT:    }
// CHECK-NEXT:    if (x == {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3) {
// CHECK-NEXT:      x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}3;
// CHECK-NEXT:    } else {
// CHECK-NEXT:      ;
// CHECK-NEXT:    }
// CHECK-NEXT:    x = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}4;
// CHECK-NEXT:    y = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}5;
// CHECK-NEXT:    z = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}6;
// CHECK-NEXT:    {
// CHECK-NEXT:      bit<8> q = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}1;
// CHECK-NEXT:      z = q;
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("n") {
// CHECK-NEXT:      y = {{(\(bit<[0-9]+>\))?([0-9]+w)?}}8;
// CHECK-NEXT:    }
// CHECK-NEXT:    switch (x) {
// CHECK-NEXT:      1: {
// CHECK-NEXT:        a();
// CHECK-NEXT:      }
// CHECK-NEXT:      2:
// CHECK-NEXT:      3: {
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    t.apply();
// CHECK-NEXT:    switch (f()) {
// CHECK-NEXT:    }
// WARN: simplify-control-flow.p4(40): [--Wwarn=missing] warning: {{.*}}fallthrough with no statement

package Main();
Main() main;
