// REQUIRES: p4-parser
// What calls nested in the arguments of a call write decides which of its
// arguments go through temporaries, however deep the writing call stands.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,UniqueNames --top4 SideEffectOrdering --dump %t %s 2>%t/err
// RUN: cat %t/nested-call-writes-*FrontEnd_*_SideEffectOrdering.p4 | FileCheck %s
// RUN: FileCheck --check-prefix=WARN %s --input-file %t/err
// WARN:      nested-call-writes.p4(33): [--Wwarn=ordering] warning: y: 'out' argument has fields in common with y
// WARN:      nested-call-writes.p4(33): [--Wwarn=ordering] warning: x: 'out' argument has fields in common with x
// WARN:      nested-call-writes.p4(42): [--Wwarn=ordering] warning: h.y: 'out' argument has fields in common with h.y
// WARN-NOT:  warning:
#include <core.p4>

header H { bit<8> x; bit<8> y; }
extern bit<8> bump(inout bit<8> v);
extern bit<8> f(in bit<8> a, in bit<8> b);
extern bit<8> both(inout bit<8> a, in bit<8> b);

control C(inout H h, inout bit<8> x, inout bit<8> y) {
    apply {
        // CHECK:      tmp_4 = y;
        // CHECK-NEXT: tmp_5 = bump(y);
        // CHECK-NEXT: tmp_6 = x;
        // CHECK-NEXT: tmp_7 = bump(x);
        // CHECK-NEXT: tmp_8 = both(tmp_6, tmp_7);
        // CHECK-NEXT: x = tmp_6;
        // CHECK-NEXT: tmp_9 = f(tmp_5, tmp_8);
        // CHECK-NEXT: tmp_10 = both(tmp_4, tmp_9);
        // CHECK-NEXT: y = tmp_4;
        // CHECK-NEXT: x = tmp_10;
        x = f(bump(y), y);
        x = f(f(bump(y), x), f(x, y));
        x = both(y, f(bump(y), both(x, bump(x))));
        // CHECK:      tmp_11 = h.y;
        // CHECK-NEXT: tmp_12 = bump(h.y);
        // CHECK-NEXT: tmp_13 = f(tmp_12, 8w1);
        // CHECK-NEXT: tmp_14 = f(tmp_13, 8w2);
        // CHECK-NEXT: tmp_15 = f(tmp_14, 8w3);
        // CHECK-NEXT: tmp_16 = both(tmp_11, tmp_15);
        // CHECK-NEXT: h.y = tmp_11;
        // CHECK-NEXT: h.x = tmp_16;
        h.x = both(h.y, f(f(f(bump(h.y), 1), 2), 3));
    }
}

control Ct(inout H h, inout bit<8> x, inout bit<8> y);
package Pk(Ct c);
Pk(C()) main;
