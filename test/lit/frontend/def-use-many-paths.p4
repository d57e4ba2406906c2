// REQUIRES: p4include
// What reaches a state entered from many others, and the end of a table or
// a branch, is what every path to it leaves: a header extracted on every
// path is valid there, one extracted on some paths only may be invalid, a
// variable written on every path is initialised and one written on some
// only may not be; re-entering a state changes what holds at its entry.
// RUN: %qzm-toy --Wdisable=uninitialized-use %s 2>&1 | FileCheck --check-prefix=VALID --implicit-check-not=warning: %s
// RUN: %qzm-toy --Wdisable=invalid-header %s 2>&1 | grep -v out-param | FileCheck --check-prefix=INIT --implicit-check-not=warning: %s
#include <core.p4>
header h_t { bit<8> f; }
struct hs { h_t h0; h_t h1; h_t h2; h_t h3; h_t h4; }
extern void use(in bit<8> x);
parser P(packet_in pkt, out hs hdr) {
    bit<8> every;
    bit<8> some;
    state start {
        pkt.extract(hdr.h0);
        every = 0;
        transition select(hdr.h0.f) { 0: join; default: s1; }
    }
    state s1 {
        pkt.extract(hdr.h1);
        some = 1;
        transition select(hdr.h1.f) { 0: join; default: s2; }
    }
    state s2 {
        pkt.extract(hdr.h2);
        transition select(hdr.h2.f) { 0: join; default: s3; }
    }
    state s3 {
        pkt.extract(hdr.h3);
        every = 3;
        transition join;
    }
    state join {
        use(hdr.h0.f);
        use(every);
        // INIT: def-use-many-paths.p4([[@LINE+2]]): [--Wwarn=uninitialized-use] warning: hdr.h2.f may be uninitialized
        // VALID: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.h2
        use(hdr.h2.f);
        // INIT: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: some may be uninitialized
        use(some);
        transition select(hdr.h0.f) { 1: again; default: accept; }
    }
    state again {
        // INIT: def-use-many-paths.p4([[@LINE+2]]): [--Wwarn=uninitialized-use] warning: hdr.h4.f may be uninitialized
        // VALID: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.h4
        use(hdr.h4.f);
        pkt.extract(hdr.h4);
        transition join;
    }
}
control C(inout hs hdr, out bit<8> r, in bit<8> sel) {
    h_t a;
    h_t b;
    bit<8> x;
    action both() { a.setValid(); b.setValid(); x = 1; }
    action onlyA() { a.setValid(); x = 2; }
    action neither() { }
    table t {
        key = { sel : exact; }
        actions = { both; onlyA; neither; }
        default_action = neither();
    }
    action setB() { b.setValid(); }
    action setBoth() { a.setValid(); b.setValid(); }
    table u {
        key = { sel : exact; }
        actions = { setB; setBoth; }
        default_action = setB();
    }
    apply {
        t.apply();
        // INIT: def-use-many-paths.p4([[@LINE+2]]): [--Wwarn=uninitialized-use] warning: a.f may be uninitialized
        // VALID: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header a
        use(a.f);
        // INIT: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: x may be uninitialized
        use(x);
        u.apply();
        // INIT: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: b.f may be uninitialized
        use(b.f);
        // INIT: def-use-many-paths.p4([[@LINE+2]]): [--Wwarn=uninitialized-use] warning: a.f may be uninitialized
        // VALID: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header a
        use(a.f);
        if (sel == 1) {
            a.setValid();
        } else if (sel == 2) {
            a.setValid();
            b.setInvalid();
        } else {
            a.setValid();
        }
        // INIT: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: a.f may be uninitialized
        use(a.f);
        // INIT: def-use-many-paths.p4([[@LINE+2]]): [--Wwarn=uninitialized-use] warning: b.f may be uninitialized
        // VALID: def-use-many-paths.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header b
        use(b.f);
        r = 0;
    }
}
parser Pt(packet_in pkt, out hs hdr);
control Ct(inout hs hdr, out bit<8> r, in bit<8> sel);
package Pk(Pt p, Ct c);
Pk(P(), C()) main;
