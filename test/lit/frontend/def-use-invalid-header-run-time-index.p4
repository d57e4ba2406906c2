// REQUIRES: p4include
// A field of a stack element picked at run time, in a statement whose other
// part the compiler evaluates first (a lookahead, a function call), is
// warned about with the element as written: the index is in a temporary by
// then, which the warnings must not name.
// RUN: %qzm-toy %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
header h_t { bit<8> a; bit<8> b; }
struct hs_t { h_t h; h_t[2] st; }
bit<8> bump(inout bit<8> v) { v = v + 1; return v; }
parser P(packet_in pkt, out hs_t hdr, inout bit<8> x) {
    state start {
        pkt.extract(hdr.h);
        // The reads are told first, then the validity.
        // CHECK: def-use-invalid-header-run-time-index.p4([[@LINE+4]]): [--Wwarn=uninitialized-use] warning: hdr.st[bump(x) & 1].a may be uninitialized{{$}}
        // CHECK: def-use-invalid-header-run-time-index.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.st[hdr.h.a & 1]{{$}}
        hdr.st[hdr.h.a & 1].b = pkt.lookahead<bit<8>>();
        // CHECK: def-use-invalid-header-run-time-index.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.st[bump(x) & 1]{{$}}
        verify(hdr.st[bump(x) & 1].a == 1, error.NoMatch);
        transition accept;
    }
}
control C(inout hs_t hdr, inout bit<8> x) {
    apply {
        hdr.st[0].setInvalid();
        hdr.st[1].setInvalid();
        // CHECK: def-use-invalid-header-run-time-index.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.st[hdr.h.b & 1]{{$}}
        hdr.st[hdr.h.b & 1].a = bump(x);
    }
}
parser Pt(packet_in pkt, out hs_t hdr, inout bit<8> x);
control Ct(inout hs_t hdr, inout bit<8> x);
package Pk(Pt p, Ct c);
Pk(P(), C()) main;
