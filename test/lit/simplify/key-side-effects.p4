// REQUIRES: p4-parser
// A key with side effects is computed before every statement that applies
// its table: a call, an if, a switch and an assignment, also inside nested
// blocks. Tables with plain keys, in the same control or another one before
// or after it, and their applications stay as they are, also after one with
// side effects; so do the statements applying no table.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 SideEffectOrdering --dump %t %s
// RUN: cat %t/key-side-effects-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck %s
#include <core.p4>

extern bit<8> f(in bit<8> v);

control Before(inout bit<8> x) {
    action nop() { }
    table p { key = { x : exact; } actions = { nop; } }
    apply {
        if (p.apply().hit) { x = 1; }
    }
}
// CHECK-LABEL: control Before(
// CHECK:       apply {
// CHECK-NEXT:    if (p.apply().hit) {

control C(inout bit<8> x, inout bool b) {
    action nop() { }
    table plain { key = { x : exact; } actions = { nop; } }
    table t { key = { f(x) : exact @name("fx"); } actions = { nop; } }
    apply {
        plain.apply();
        switch (t.apply().action_run) {
            nop: { x = 2; }
        }
        if (x == 0) {
            b = t.apply().hit;
        }
        plain.apply();
    }
}
// CHECK-LABEL: control C(
// CHECK:       apply {
// CHECK-NEXT:    plain.apply();
// CHECK-NEXT:    {
// CHECK-NEXT:      key_0 = f(x);
// CHECK-NEXT:      switch (t.apply().action_run) {
// CHECK-NEXT:        nop: {
// CHECK-NEXT:          x = 8w2;
// CHECK-NEXT:        }
// CHECK-NEXT:        default: {
// CHECK-NEXT:        }
// CHECK-NEXT:      }
// CHECK-NEXT:    }
// CHECK-NEXT:    if (x == 8w0) {
// CHECK-NEXT:      key_0 = f(x);
// CHECK-NEXT:      b = t.apply().hit;
// CHECK-NEXT:    }
// CHECK-NEXT:    plain.apply();
// CHECK-NEXT:  }

control After(inout bit<8> x) {
    action nop() { }
    table q { key = { x : exact; } actions = { nop; } }
    apply {
        q.apply();
    }
}
// CHECK-LABEL: control After(
// CHECK:       apply {
// CHECK-NEXT:    q.apply();
// CHECK-NEXT:  }

package Main();
Main() main;
