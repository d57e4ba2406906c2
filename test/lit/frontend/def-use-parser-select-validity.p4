// REQUIRES: p4include
// A parser's select on isValid() tells the header's validity in the states
// each case leads to: valid where true leads, invalid where false leads
// (for a header outside a union). A conditional expression on isValid()
// in a state, which the compiler turns into such selects, reads the header
// only where it is valid, however many paths reach the state.
// RUN: %qzm-toy --Wdisable=uninitialized-use %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
header b_t { bit<8> p; }
header h_t { bit<8> f; }
header g_t { bit<8> f; }
header_union u_t { h_t h; g_t g; }
struct hs_t { b_t b; u_t u; h_t x; }
extern void use(in bit<8> v);
parser P(packet_in pkt, out hs_t hdr) {
    state start {
        pkt.extract(hdr.b);
        transition select(hdr.b.p) {
            1: pick;
            2: get_x;
            default: check;
        }
    }
    state pick {
        transition select(pkt.lookahead<bit<8>>()) {
            1: get_h;
            2: get_g;
            default: check;
        }
    }
    state get_h { pkt.extract(hdr.u.h); transition check; }
    state get_g { pkt.extract(hdr.u.g); transition check; }
    state get_x { pkt.extract(hdr.x); transition check; }
    state check {
        use(hdr.u.h.isValid() ? hdr.u.h.f : (hdr.u.g.isValid() ? hdr.u.g.f : 8w0));
        transition select(hdr.x.isValid(), hdr.b.p) {
            (true, _): with_x;
            (false, 3): without_x;
            default: accept;
        }
    }
    state with_x {
        use(hdr.x.f);
        transition accept;
    }
    state without_x {
        // CHECK: def-use-parser-select-validity.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header hdr.x
        use(hdr.x.f);
        transition accept;
    }
}
parser Pt(packet_in pkt, out hs_t hdr);
package Pk(Pt p);
Pk(P()) main;
