// REQUIRES: p4include
// In actions, assignments under if statements become assignments of
// conditionals over the enclosing conditions. A condition that is no name
// gets a boolean temporary, a computed index of an assigned element an
// index temporary. An earlier value of the target, and a conditional the
// program wrote, stay intact where the inner condition does not pick the
// new value. Calls, exit, return, compound assignments and copies of
// whole headers under them are reported.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated,SpecializeAll --top4 "MidEnd_.*_Predication" --dump %t %s
// RUN: FileCheck %s --input-file %t/predication-0001-P4::VESKA::PnaNicMidEnd_*_Predication.p4
// RUN: %not %qzm-pna --excludeFrontendPasses P4::RemoveOpAssign -DERRORS %s 2>&1 | FileCheck --check-prefix=ERR %s
#include <core.p4>
header H { bit<8> f; bit<8> g; }
struct Hdrs { H h; H[2] s; }
extern void tick();
control C(inout Hdrs hdr, inout bit<8> x, inout bit<8> y, inout bool a, inout bool b, inout bit<1> i);
package Top(C c);
control Pipe(inout Hdrs hdr, inout bit<8> x, inout bit<8> y, inout bool a, inout bool b, inout bit<1> i) {
    // CHECK-LABEL: action one(
    // CHECK:           bool cond;
    // CHECK-NEXT:      cond = hdr.h.isValid();
    // CHECK-NEXT:      hdr.h.f = (cond ? v : 8w1);
    // CHECK-NEXT:      hdr.h.g = (cond ? hdr.h.g : 8w2);
    action one(bit<8> v) {
        if (hdr.h.isValid()) { hdr.h.f = v; } else { hdr.h.f = 8w1; hdr.h.g = 8w2; }
    }
    // CHECK-LABEL: action nested(
    // CHECK:           x = (a ? (b ? 8w1 : 8w2) : x);
    // CHECK-NOT:       x =
    // CHECK:       }
    action nested() {
        if (a) { if (b) { x = 1; } else { x = 2; } }
    }
    // CHECK-LABEL: action reads(
    // CHECK:           x = (a ? 8w1 : x);
    // CHECK-NEXT:      y = (a ? x : y);
    // CHECK-NEXT:      x = (a ? 8w2 : x);
    action reads() {
        if (a) { x = 1; y = x; x = 2; }
    }
    // CHECK-LABEL: action earlier(
    // CHECK:           x = (a ? (b ? 8w7 : 8w5) : x);
    action earlier() {
        if (a) { x = 5; if (b) { x = 7; } }
    }
    // CHECK-LABEL: action written(
    // CHECK:           x = (a ? (b ? 8w3 : 8w4) : x);
    // CHECK-NEXT:      y = (a ? (b ? 8w1 : y) : y);
    action written() {
        if (a) { x = b ? 8w3 : 8w4; if (b) { y = 1; } }
    }
    // CHECK-LABEL: action idx(
    // CHECK:           bit<1> index;
    // CHECK-NEXT:      index = (a ? i : 1w0);
    // CHECK-NEXT:      hdr.s[index].f = (a ? 8w3 : hdr.s[index].f);
    action idx() {
        if (a) { hdr.s[i].f = 3; }
    }
    // A slice of an element at a computed index, under two conditions.
    // CHECK-LABEL: action idxslice(
    // CHECK:           index{{.*}} = (a ? (b ? i + 1w1 : 1w0) : 1w0);
    // CHECK-NEXT:      hdr.s[[[INDEX:index[_0-9]*]]].f[3:0] = (a ? (b ? 4w1 : hdr.s[[[INDEX]]].f[3:0]) : hdr.s[[[INDEX]]].f[3:0]);
    action idxslice() {
        if (a) { if (b) { hdr.s[i + 1].f[3:0] = 1; } }
    }
    // A read of a field depends on the writes of its slices.
    // CHECK-LABEL: action parts(
    // CHECK:           hdr.h.f[3:0] = (a ? 4w0xf : hdr.h.f[3:0]);
    // CHECK-NEXT:      hdr.h.f[3:0] = (a ? hdr.h.f[7:4] : hdr.h.f[3:0]);
    // CHECK-NEXT:      hdr.h.g = (a ? hdr.h.f : hdr.h.g);
    action parts() {
        if (a) { hdr.h.f[3:0] = 0xf; hdr.h.f[3:0] = hdr.h.f[7:4]; hdr.h.g = hdr.h.f; }
    }
    // CHECK-LABEL: action plain(
    // CHECK-NEXT:      x = 8w9;
    // CHECK-NEXT:  }
    action plain() { x = 9; }
#ifdef ERRORS
    // ERR-DAG: tick(): Conditional execution in actions unsupported on this target
    // ERR-DAG: exit: Conditional execution in actions unsupported on this target
    // ERR-DAG: x += 8w1: Op-Assignment inside if statement can't be transformed to condition expression
    // ERR-DAG: hdr.s[0] = hdr.h: Conditional execution in actions unsupported on this target
    action bad() {
        if (a) { tick(); }
        if (b) { exit; }
        if (a) { x += 1; }
        // A copy sets the validity too, which no selection can choose.
        if (b) { hdr.s[0] = hdr.h; }
    }
    // ERR-DAG: predication.p4([[# @LINE + 4]]): {{.*}}error: copy = hdr: Conditional execution in actions unsupported on this target
    // So does a copy of a struct that holds a header.
    action bad2() {
        Hdrs copy = hdr;
        if (a) { copy = hdr; }
        hdr.h.f = copy.h.f;
    }
#endif
    table t {
        key = { x : exact; }
        actions = { one; nested; reads; earlier; written; idx; idxslice; parts; plain;
#ifdef ERRORS
            bad; bad2;
#endif
        }
    }
    apply {
        // Outside actions nothing changes.
        // CHECK:      apply {
        // CHECK-NEXT:     if (a) {
        if (a) { t.apply(); }
    }
}
Top(Pipe()) main;
