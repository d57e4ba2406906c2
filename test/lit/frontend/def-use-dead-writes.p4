// REQUIRES: p4include
// Writes nobody reads are removed, a chain of them one per round: an
// assignment whose right side calls an extern keeps the call, a call of an
// extern method without effects goes, and writes to out parameters, header
// validity calls and action calls stay.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy -O0 --excludeFrontendPasses WarnAboutUnusedDeclarations --top4 SimplifyDefUse --dump %t %s 2>&1 | FileCheck --allow-empty --check-prefix=DIAG %s
// RUN: FileCheck %s --input-file %t/def-use-dead-writes-*-FrontEnd_*_SimplifyDefUse.p4
// DIAG-NOT: {{.}}
#include <core.p4>
header h_t { bit<8> f; }
extern bit<8> draw();
extern E {
    E();
    @noSideEffects bit<8> peek();
}
control C(inout h_t h, out bit<8> r) {
    E() e;
    action set() { h.f = 1; }
    table t { actions = { set; } }
    apply {
        bit<8> a = 1;
        bit<8> b = a;
        bit<8> c = b;
        c = 5;
        bit<8> d = draw();
        bit<8> p = e.peek();
        h.setValid();
        t.apply();
        r = c;
    }
}
control Ct(inout h_t h, out bit<8> r);
package Pk(Ct c);
Pk(C()) main;
// CHECK-LABEL: apply {
// CHECK-NOT:     a_0
// CHECK-NOT:     b_0
// CHECK:         c_0 = {{.*}}5;
// CHECK-NEXT:    draw();
// CHECK-NOT:     peek
// CHECK:         h.setValid();
// CHECK-NEXT:    t_0.apply();
// CHECK-NEXT:    r = c_0;
// CHECK-NEXT:  }
