// REQUIRES: p4include
// A header known valid before a parser's select on its isValid() (made
// valid, or read by a lookahead of a header) never takes the false case:
// its fields read where the cases meet again give no warning, for a select
// written out and for an if statement in a state. A header not known valid
// still warns there.
// RUN: %qzm-toy --Wdisable=uninitialized-use %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
header h_t { bit<8> f; }
struct hs_t { h_t a; h_t b; h_t c; h_t d; }
extern void use(in bit<8> v);
parser P(packet_in pkt, out hs_t hdr) {
    h_t t;
    state start {
        hdr.a.setValid();
        hdr.a.f = 1;
        transition select(hdr.a.isValid()) { true: yes; false: no; }
    }
    state yes { transition meet; }
    state no { transition meet; }
    state meet {
        use(hdr.a.f);
        t = pkt.lookahead<h_t>();
        if (!t.isValid()) { use(8w2); }
        use(t.f);
        transition select(pkt.lookahead<bit<8>>()) { 1: get_b; default: test_b; }
    }
    state get_b { pkt.extract(hdr.b); transition test_b; }
    state test_b {
        if (hdr.b.isValid()) { use(8w3); }
        // CHECK: def-use-parser-select-known-valid.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.b
        use(hdr.b.f);
        transition accept;
    }
}
parser Pt(packet_in pkt, out hs_t hdr);
package Pk(Pt p);
Pk(P()) main;
