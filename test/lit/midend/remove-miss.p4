// REQUIRES: p4include
// Miss tests become hit tests: an if on a miss exchanges its branches (an
// empty one stands for a missing else), any other miss is negated; hit
// tests and a struct field named miss stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering --excludeFrontendPasses SimplifyDefUse --top4 "MidEnd_.*_RemoveMiss" --dump %t %s 2>&1 \
// RUN:   | FileCheck --check-prefix=BACKEND --implicit-check-not=error: %s
// RUN: FileCheck %s --input-file %t/remove-miss-0001-P4::VESKA::PnaNicMidEnd_*_RemoveMiss.p4
// The back end refuses the toy package; the assignments that still apply a
// table inside an expression (side effects are left unordered) move into
// actions, where its type check refuses them.
// BACKEND: warning: Top: the main package should be called PNA_NIC
// BACKEND: error: Package package Top has no parameter named 'main_parser'
// BACKEND-NEXT: Are you using an up-to-date 'pna.p4'?
// BACKEND: error: t.apply(): apply cannot be called from actions
// BACKEND-NEXT: h = s.miss && t.apply().miss;
#include <core.p4>
struct S { bool miss; }
control C(inout bit<8> x, in bit<8> y, inout bool h, inout S s) {
    action a() { x = y; }
    table t { key = { x : exact; } actions = { a; } }
    apply {
        if (t.apply().miss) { x = y; } else { x = x; }
        if (t.apply().miss) { x = y; }
        h = t.apply().miss;
        h = !t.apply().miss;
        h = s.miss && t.apply().miss;
        h = t.apply().hit;
        if (s.miss) { x = y; }
    }
}
// CHECK-LABEL: apply {
// CHECK-NEXT:      if (t_0.apply().hit) {
// CHECK-NEXT:          x = x;
// CHECK-NEXT:      } else {
// CHECK-NEXT:          x = y;
// CHECK-NEXT:      }
// CHECK-NEXT:      if (t_0.apply().hit) {
// CHECK-NEXT:          ;
// CHECK-NEXT:      } else {
// CHECK-NEXT:          x = y;
// CHECK-NEXT:      }
// CHECK-NEXT:      h = !t_0.apply().hit;
// CHECK-NEXT:      h = !!t_0.apply().hit;
// CHECK-NEXT:      h = s.miss && !t_0.apply().hit;
// CHECK-NEXT:      h = t_0.apply().hit;
// CHECK-NEXT:      if (s.miss) {
// CHECK-NEXT:          x = y;
// CHECK-NEXT:      }
// CHECK-NEXT:  }
control CT(inout bit<8> x, in bit<8> y, inout bool h, inout S s);
package Top(CT c);
Top(C()) main;
