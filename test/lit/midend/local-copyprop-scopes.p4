// REQUIRES: p4include
// Copy propagation in parser states, which carry no values from one state
// to the next, and across calls: what a table's actions write drops the
// values that read it, a validity test of a header union stays out of a
// key, an extern method drops only what its out argument overlaps.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses RemoveAllUnusedDeclarations,WarnAboutUnusedDeclarations,SimplifyDefUse,Inline --top4 "MidEnd_.*_LocalCopyPropagation" --dump %t %s
// RUN: FileCheck %s --input-file %t/local-copyprop-scopes-0001-P4::VESKA::PnaNicMidEnd_*_LocalCopyPropagation.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
header_union U { H a; H b; }
struct Hdrs { H h; U u; }
extern Reg {
    Reg();
    void get(out bit<8> v);
}
parser P(packet_in pkt, out Hdrs hdr);
control C(inout Hdrs hdr, inout bit<8> a, inout bit<8> b);
package Top(P p, C c);

// CHECK-LABEL: parser Prs(
parser Prs(packet_in pkt, out Hdrs hdr) {
    bit<8> tmp;
    // CHECK:      state start {
    // CHECK:          [[T:tmp.*]] = hdr.h.f;
    // CHECK-NEXT:     transition select(hdr.h.f) {
    state start {
        pkt.extract(hdr.h);
        tmp = hdr.h.f;
        transition select(tmp) {
            1: next;
            default: accept;
        }
    }
    // CHECK:      state next {
    // CHECK-NEXT:     hdr.h.g = [[T]];
    state next {
        hdr.h.g = tmp;
        transition accept;
    }
}

// CHECK-LABEL: control Pipe(
control Pipe(inout Hdrs hdr, inout bit<8> a, inout bit<8> b) {
    Reg() reg;
    bit<8> k;
    bool v;
    action inner() { hdr.h.f = 1; }
    action outer() { inner(); }
    // CHECK:      table t{{.*}} {
    // CHECK-NEXT:     key = {
    // CHECK-NEXT:         hdr.h.g: exact
    table t { key = { k : exact; } actions = { outer; } }
    // CHECK:      table w{{.*}} {
    // CHECK-NEXT:     key = {
    // CHECK-NEXT:         v{{.*}}: exact
    table w { key = { v : exact; } actions = { outer; } }
    apply {
        // CHECK:      apply {
        // CHECK-NEXT:     [[Y:y.*]] = hdr.h.f;
        // CHECK-NEXT:     t{{.*}}.apply();
        // CHECK-NEXT:     a = [[Y]];
        bit<8> y = hdr.h.f;
        k = hdr.h.g;
        t.apply();
        a = y;
        // CHECK-NEXT:     v{{.*}} = hdr.u.isValid();
        // CHECK-NEXT:     w{{.*}}.apply();
        v = hdr.u.isValid();
        w.apply();
        // CHECK-NEXT:     reg{{.*}}.get(b);
        // CHECK-NEXT:     hdr.h.g = hdr.h.f;
        bit<8> z = hdr.h.f;
        reg.get(b);
        hdr.h.g = z;
    }
}
Top(Prs(), Pipe()) main;
