// REQUIRES: p4include
// The def-use analysis warns about reads that may see no write, out
// parameters that may be left unset, and fields of headers that are invalid
// or may be: after setInvalid(), for an out header before setValid(), after
// a table whose actions make a header valid in one action only, and after an
// if statement whose isValid() test does not survive the join. Extracting a
// header, testing it with isValid() or setting it valid silences the warning.
// A branch that ends in return or exit brings no definitions to a join.
// RUN: %qzm-toy %s 2>&1 | grep -v out-param | FileCheck --implicit-check-not=warning: %s
// RUN: %qzm-toy %s 2>&1 | FileCheck --check-prefix=OUT %s
#include <core.p4>
header h_t { bit<8> f; }
struct hs { h_t h; h_t i; }
extern void use(in bit<8> x);
parser P(packet_in pkt, out hs hdr) {
    state start {
        pkt.extract(hdr.h);
        use(hdr.h.f);
        // CHECK: def-use-warnings.p4([[@LINE+2]]): [--Wwarn=uninitialized-use] warning: hdr.i.f may be uninitialized
        // CHECK: def-use-warnings.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.i
        use(hdr.i.f);
        transition select(hdr.h.f) {
            1: more;
            default: accept;
        }
    }
    state more {
        pkt.extract(hdr.i);
        use(hdr.i.f);
        transition accept;
    }
}
// OUT: def-use-warnings.p4([[@LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'r' may be uninitialized when 'C' terminates
control C(inout hs hdr, out h_t o, out bit<8> r, in bit<8> sel) {
    action a() { hdr.h.setValid(); }
    action b() { }
    table t { key = { sel : exact; } actions = { a; b; } }
    apply {
        // CHECK: def-use-warnings.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header o
        o.f = 1;
        o.setValid();
        o.f = 2;
        hdr.h.setInvalid();
        t.apply();
        // CHECK: def-use-warnings.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.h
        use(hdr.h.f);
        if (hdr.i.isValid()) {
            use(hdr.i.f);
        }
        hdr.i.setInvalid();
        if (hdr.i.isValid()) {
            use(hdr.i.f);
        }
        // CHECK: def-use-warnings.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.i
        use(hdr.i.f);
        bit<8> x;
        if (sel == 1) { x = 1; }
        // CHECK: def-use-warnings.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: x may be uninitialized
        use(x);
        @noWarn("uninitialized-use") {
            bit<8> y;
            use(y);
        }
        // A branch that returns or exits reaches no read after it: each
        // read below sees the write of every path that gets there.
        bit<8> z;
        if (sel == 2) { z = 2; } else { return; }
        use(z);
        bit<8> w;
        switch (sel) {
            2: { w = 3; }
            default: { exit; }
        }
        use(w);
    }
}
parser Pr(packet_in pkt, out hs hdr);
control Ct(inout hs hdr, out h_t o, out bit<8> r, in bit<8> sel);
package Pk(Pr p, Ct c);
Pk(P(), C()) main;
