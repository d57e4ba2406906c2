// REQUIRES: p4include
// A stored hit test becomes an if statement assigning constants, negated
// or not; a double negation, a hit inside a larger expression and a hit
// used as a condition stay. (The type rules allow only plain assignments
// of booleans; the compound forms are covered by the unit tests.)
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated --excludeMidendPasses P4::StrengthReduction,P4::PassRepeated --excludeFrontendPasses SimplifyDefUse --top4 "MidEnd_.*_TableHit" --dump %t %s 2>&1 \
// RUN:   | FileCheck --check-prefix=BACKEND --implicit-check-not=error: %s
// RUN: FileCheck %s --input-file %t/table-hit-0001-P4::VESKA::PnaNicMidEnd_*_TableHit.p4
// The back end refuses the toy package; the assignments that still apply a
// table inside an expression (side effects are left unordered) move into
// actions, where its type check refuses them.
// BACKEND: warning: Top: the main package should be called PNA_NIC
// BACKEND: error: Package package Top has no parameter named 'main_parser'
// BACKEND-NEXT: Are you using an up-to-date 'pna.p4'?
// BACKEND: error: t.apply(): apply cannot be called from actions
// BACKEND-NEXT: m.h = !!t.apply().hit;
// BACKEND: error: t.apply(): apply cannot be called from actions
// BACKEND-NEXT: m.h = t.apply().hit && m.g;
#include <core.p4>
header H { bit<8> f; }
struct M { bool h; bool g; }
control C(inout H hdr, inout M m) {
    action a() { hdr.f = hdr.f; }
    table t { key = { hdr.f : exact; } actions = { a; } }
    apply {
        m.h = t.apply().hit;
        m.h = !t.apply().hit;
        m.h = t.apply().miss;
        m.h = !!t.apply().hit;
        m.h = t.apply().hit && m.g;
        if (t.apply().hit) { m.g = m.h; }
    }
}
// CHECK-LABEL: apply {
// CHECK-NEXT:      if (t_0.apply().hit) {
// CHECK-NEXT:          m.h = true;
// CHECK-NEXT:      } else {
// CHECK-NEXT:          m.h = false;
// CHECK-NEXT:      }
// CHECK-NEXT:      if (t_0.apply().hit) {
// CHECK-NEXT:          m.h = false;
// CHECK-NEXT:      } else {
// CHECK-NEXT:          m.h = true;
// CHECK-NEXT:      }
// The miss was negated before: the same form.
// CHECK-NEXT:      if (t_0.apply().hit) {
// CHECK-NEXT:          m.h = false;
// CHECK-NEXT:      } else {
// CHECK-NEXT:          m.h = true;
// CHECK-NEXT:      }
// CHECK-NEXT:      m.h = !!t_0.apply().hit;
// CHECK-NEXT:      m.h = t_0.apply().hit && m.g;
// CHECK-NEXT:      if (t_0.apply().hit) {
// CHECK-NEXT:          m.g = m.h;
// CHECK-NEXT:      }
// CHECK-NEXT:  }
control CT(inout H hdr, inout M m);
package Top(CT c);
Top(C()) main;
