// REQUIRES: p4include
// The definitions reaching a point stay exact over long runs of writes,
// each to a few fields, and over the joins of branches that changed
// different fields: a field one branch leaves unset may be uninitialized
// after the join, a field set before the branches or in both is not, and a
// field set again after a loop of parser states is not.
// RUN: %qzm-toy %s 2>&1 | grep -v out-param | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
header h_t { bit<8> f; }
struct hs { h_t h; }
struct s_t {
    bit<8> f0; bit<8> f1; bit<8> f2; bit<8> f3; bit<8> f4; bit<8> f5;
    bit<8> f6; bit<8> f7; bit<8> f8; bit<8> f9; bit<8> f10; bit<8> f11;
}
extern void use(in bit<8> x);
extern void useS(in s_t x);
parser P(packet_in pkt, out hs hdr) {
    bit<8> n;
    state start {
        n = 0;
        transition next;
    }
    state next {
        pkt.extract(hdr.h);
        bit<8> m;
        use(n);
        // CHECK: def-use-many-writes.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: m may be uninitialized
        use(m);
        m = hdr.h.f;
        n = m;
        transition select(hdr.h.f) {
            1: next;
            default: accept;
        }
    }
}
control C(inout hs hdr, out bit<8> r, in bit<8> sel) {
    apply {
        s_t s;
        s.f0 = 0; s.f1 = 1; s.f2 = 2; s.f3 = 3; s.f4 = 4; s.f5 = 5;
        s.f6 = 6; s.f7 = 7; s.f8 = 8;
        if (sel == 1) {
            s.f9 = 9;
            s.f10 = 10;
        } else if (sel == 2) {
            s.f10 = 11;
            s.f11 = 12;
        } else {
            s.f9 = 13;
            s.f10 = 14;
            s.f0 = 15;
        }
        use(s.f0); use(s.f1); use(s.f2); use(s.f3); use(s.f4); use(s.f5);
        use(s.f6); use(s.f7); use(s.f8);
        // CHECK: def-use-many-writes.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: s.f9 may be uninitialized
        use(s.f9);
        use(s.f10);
        // CHECK: def-use-many-writes.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: s.f11 may be uninitialized
        use(s.f11);
        s.f9 = 0;
        s.f11 = 0;
        useS(s);
        s_t t;
        t = s;
        t.f3 = sel;
        if (sel == 3) {
            bit<8> u;
            t.f4 = t.f3;
            // CHECK: def-use-many-writes.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: u may be uninitialized
            use(u);
        }
        useS(t);
        r = t.f4;
    }
}
parser Pr(packet_in pkt, out hs hdr);
control Ct(inout hs hdr, out bit<8> r, in bit<8> sel);
package Pk(Pr p, Ct c);
Pk(P(), C()) main;
