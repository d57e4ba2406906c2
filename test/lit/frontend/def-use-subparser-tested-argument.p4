// REQUIRES: p4include
// A header a sub-parser is given is taken as valid, but only taken: when the
// sub-parser tests it, by a select on its isValid() or an if statement in a
// state, the false case finds it invalid, and a field read there or where
// the cases meet again is warned about. A header the sub-parser itself
// makes valid (by an extract or setValid) is valid where the cases meet
// again, as in the top-level parser.
// RUN: %qzm-toy --Wdisable=uninitialized-use %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
header h_t { bit<8> f; }
struct hs_t { h_t a; h_t b; h_t c; h_t d; }
extern void use(in bit<8> v);
parser BySelect(packet_in pkt, inout h_t h) {
    state start { transition select(h.isValid()) { false: missing; default: accept; } }
    state missing {
        // CHECK: def-use-subparser-tested-argument.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of an invalid header h
        use(h.f);
        transition accept;
    }
}
parser ByIf(packet_in pkt, inout h_t h) {
    state start {
        if (h.isValid()) { use(1); } else { use(2); }
        // CHECK: def-use-subparser-tested-argument.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header h
        use(h.f);
        transition accept;
    }
}
parser Extracted(packet_in pkt, inout h_t h) {
    state start {
        pkt.extract(h);
        transition select(h.isValid()) { true: one; false: two; }
    }
    state one { use(1); transition join; }
    state two { use(2); transition join; }
    state join { use(h.f); transition accept; }
}
parser SetValid(packet_in pkt, inout h_t h) {
    state start {
        h.setValid();
        transition select(h.isValid()) { false: two; default: join; }
    }
    state two { use(2); transition join; }
    state join { use(h.f); transition accept; }
}
parser P(packet_in pkt, out hs_t hdr) {
    BySelect() bySelect;
    ByIf() byIf;
    Extracted() extracted;
    SetValid() setValid;
    state start {
        pkt.extract(hdr.a);
        pkt.extract(hdr.b);
        bySelect.apply(pkt, hdr.a);
        byIf.apply(pkt, hdr.b);
        pkt.extract(hdr.c);
        extracted.apply(pkt, hdr.c);
        pkt.extract(hdr.d);
        setValid.apply(pkt, hdr.d);
        transition accept;
    }
}
parser Pt(packet_in pkt, out hs_t hdr);
package Pk(Pt p);
Pk(P()) main;
