// REQUIRES: p4include
// A declaration whose only uses stand in unused declarations goes with them
// in the same removal pass, however long the chain: through initializers, a
// table's action list and an action's body, and parser states reached only
// from states never reached. Declarations holding no name go as well.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEnd_.*_RemoveAllUnusedDeclarations --dump %t %s 2>&1 | FileCheck --check-prefix=WARN %s
// RUN: FileCheck %s --input-file %t/unused-chains-0001-FrontEnd_*_RemoveAllUnusedDeclarations.p4
#include <core.p4>
parser Prs(packet_in p, inout bit<8> x);
control C(inout bit<8> x);
package Pkg(Prs prs, C c);
parser ImplP(packet_in p, inout bit<8> x) {
    state start { transition accept; }
    state s1 { transition s2; }
    state s2 { transition s3; }
    state s3 { transition accept; }
}
control Impl(inout bit<8> x) {
    const bit<8> c1 = 1;
    const bit<8> c2 = c1 + 1;
    const bit<8> c3 = c2 + 1;
// WARN: warning: 'c3' is unused
    bit<8> plain;
// WARN: warning: 'plain' is unused
    const bit<8> k1 = 5;
    action deep() { x = k1; }
    table t2 { key = { x : exact; } actions = { deep; } }
// WARN: warning: table 't2' is unused
    action kept() { x = 3; }
    table t { key = { x : exact; } actions = { kept; } }
    apply { t.apply(); }
}
Pkg(ImplP(), Impl()) main;
// CHECK-LABEL: parser ImplP(
// CHECK-NOT:     state s{{[123]}}
// CHECK-LABEL: control Impl(
// CHECK-NOT:     c{{[123]}}
// CHECK-NOT:     plain
// CHECK-NOT:     k1
// CHECK-NOT:     deep
// CHECK-NOT:     t2
// CHECK:         action kept
// CHECK:         table t {
// CHECK:       Pkg(ImplP(), Impl()) main;
