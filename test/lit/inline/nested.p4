// REQUIRES: p4include
// Instances nest: the innermost is inlined into its caller first, and the
// caller's copy then carries it into the outermost control, with the names
// of both instances in front ("m.l.t"). The inliners' pass names are those
// "--top4" matches.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_Inline --dump %t %s
// RUN: FileCheck %s --input-file %t/nested-0001-FrontEnd_*_Inline.p4
// RUN: %qzm-toy --top4 InlineDriver --dump %t %s
// RUN: ls %t | FileCheck --check-prefix=DRIVERS %s
#include <core.p4>
control L(inout bit<8> x) {
    table t { key = { x : exact; } actions = { NoAction; } }
    apply { t.apply(); x = x + 1; }
}
control M(inout bit<8> x) {
    L() l;
    apply { l.apply(x); }
}
control T(inout bit<8> x) {
    M() m;
    apply { m.apply(x); }
}
control CT(inout bit<8> x);
package Pk(CT c);
Pk(T()) main;
// CHECK-LABEL: control T(inout bit<8> x) {
// CHECK-NEXT:    @name("m.l.t") table m_l_t {
// CHECK:         apply {
// CHECK-NEXT:        {
// CHECK-NEXT:            {
// CHECK-NEXT:                m_l_t.apply();
// CHECK-NEXT:                x = x + 8w1;
// CHECK-NEXT:            }
// CHECK-NEXT:        }
// CHECK-NEXT:    }
// DRIVERS-DAG: InlinePass_2_InlineDriver_GeneralInliner.p4
// DRIVERS-DAG: InlineActions_2_InlineDriver_P4::ActionsInliner.p4
// DRIVERS-DAG: InlineDriver_P4::FunctionsInliner.p4
