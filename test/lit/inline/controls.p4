// REQUIRES: p4include
// A control applied inside another is replaced by its body, its
// declarations renamed after the instance: internal names "ctl_t", control-
// plane names "ctl.t"; an absolute name stays. Arguments that share storage
// (the same field twice, a stack element chosen by an index that is passed
// too) and an instance applied with different arguments get temporaries
// copied in and out; the others stand for their parameters. An instance
// that is never applied is left to the removal of unused declarations.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations --top4 FrontEnd_.*_Inline --dump %t %s
// RUN: FileCheck %s --input-file %t/controls-0001-FrontEnd_*_Inline.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
struct S { H h; H h2; bit<8> m; bit<8> n; bit<1> i; H[2] st; }
control Inner(inout H h, in bit<8> v, out bit<8> o) {
    bit<8> tmp = 0;
    action set(bit<8> x) { h.f = x; tmp = v; }
    @name(".drop_all") action drop() { h.setInvalid(); }
    table t { key = { h.g : exact; } actions = { set; drop; NoAction; } }
    apply { t.apply(); o = tmp; }
}
control Idx(inout bit<8> e, inout bit<1> i) {
    apply { i = 1; e = 7; }
}
control Outer(inout S s) {
    Inner() ctl;
    Inner() twice;
    Inner() never;
    Idx() ix;
    apply {
        ctl.apply(s.h, s.m, s.m);
        twice.apply(s.h, s.n, s.n);
        twice.apply(s.h2, s.m, s.n);
        ix.apply(s.st[s.i].f, s.i);
    }
}
control CT(inout S s);
package Pk(CT c);
Pk(Outer()) main;

// CHECK-LABEL: control Outer(inout S s) {
// v and o are both s.m: temporaries; h stands for itself.
// CHECK-NEXT:    bit<8> v_0;
// CHECK-NEXT:    bit<8> o_0;
// CHECK-NEXT:    @name("ctl.tmp") bit<8> ctl_tmp;
// CHECK-NEXT:    @name("ctl.set") action ctl_set(@name("x") bit<8> x_0) {
// CHECK-NEXT:        s.h.f = x_0;
// CHECK-NEXT:        ctl_tmp = v_0;
// CHECK-NEXT:    }
// CHECK-NEXT:    @name(".drop_all") action _drop_all() {
// CHECK-NEXT:        s.h.setInvalid();
// CHECK-NEXT:    }
// CHECK-NEXT:    @name("ctl.t") table ctl_t {
// CHECK:             ctl_set();
// CHECK-NEXT:        _drop_all();
// Two applications with different arguments: every directional parameter
// gets a temporary.
// CHECK:         H h_0;
// CHECK-NEXT:    bit<8> v_1;
// CHECK-NEXT:    bit<8> o_1;
// CHECK-NEXT:    @name("twice.tmp") bit<8> twice_tmp;
// CHECK:         @name(".drop_all") action _drop_all_0() {
// CHECK-NEXT:        h_0.setInvalid();
// CHECK:         @name("twice.t") table twice_t {
// The instance never applied has no copy.
// CHECK-NOT:     never_
// CHECK:         bit<8> e_0;
// CHECK-NEXT:    bit<1> i_0;
// CHECK-LABEL:   apply {
// CHECK-NEXT:        {
// CHECK-NEXT:            v_0 = s.m;
// CHECK-NEXT:            ctl_tmp = (bit<8>)8w0;
// CHECK-NEXT:            ctl_t.apply();
// CHECK-NEXT:            o_0 = ctl_tmp;
// CHECK-NEXT:            s.m = o_0;
// CHECK-NEXT:        }
// CHECK-NEXT:        {
// CHECK-NEXT:            h_0 = s.h;
// CHECK-NEXT:            v_1 = s.n;
// CHECK-NEXT:            twice_tmp = (bit<8>)8w0;
// CHECK-NEXT:            twice_t.apply();
// CHECK-NEXT:            o_1 = twice_tmp;
// CHECK-NEXT:            s.h = h_0;
// CHECK-NEXT:            s.n = o_1;
// CHECK-NEXT:        }
// CHECK-NEXT:        {
// CHECK-NEXT:            h_0 = s.h2;
// CHECK-NEXT:            v_1 = s.m;
// CHECK:                 s.h2 = h_0;
// CHECK-NEXT:            s.n = o_1;
// CHECK-NEXT:        }
// The element s.st[s.i] is chosen before the call: the index is copied.
// CHECK-NEXT:        {
// CHECK-NEXT:            e_0 = s.st[s.i].f;
// CHECK-NEXT:            i_0 = s.i;
// CHECK-NEXT:            i_0 = (bit<1>)1w1;
// CHECK-NEXT:            e_0 = (bit<8>)8w7;
// CHECK-NEXT:            s.st[s.i].f = e_0;
// CHECK-NEXT:            s.i = i_0;
// CHECK-NEXT:        }
// CHECK-NEXT:    }
