// REQUIRES: p4include
// Declarations nothing uses are reported once and removed; what the
// architecture or control plane reaches (the package instance, the blocks it
// is given, their tables and actions) stays. A @noWarn silences the warning.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 FrontEndLast --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: FileCheck %s --input-file %t/unused-declarations-0001-FrontEnd_*_FrontEndLast.p4
#include <core.p4>
control C(inout bit<8> x);
package Pkg(C c);
control Impl(inout bit<8> x) {
    bit<8> spare;
// WARN: unused-declarations.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'spare' is unused
    @noWarn("unused") bit<8> quiet;
    action set() { x = 1; }
    action never() { x = 2; }
// WARN: unused-declarations.p4([[@LINE-1]]): [--Wwarn=unused] warning: 'never' is unused
    table t {
        key = { x : exact; }
        actions = { set; }
    }
    apply { t.apply(); }
}
Pkg(Impl()) main;
// CHECK-LABEL: control Impl(inout bit<8> x) {
// CHECK-NOT:     spare
// CHECK-NOT:     quiet
// CHECK-NOT:     never
// CHECK:         action set
// CHECK:         table t
// CHECK:       Pkg(Impl()) main;
