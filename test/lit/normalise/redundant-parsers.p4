// REQUIRES: p4include
// A sub-parser whose start state holds nothing and goes straight to accept
// does nothing: its applications in parser states go, and then the instances
// and the parser itself as unused. A sub-parser that does something stays, and
// so does a control's application of an instance. One with an out parameter
// stays too: applying it gives the argument a new value (an out header comes
// back invalid).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy -O0 --top4 RemoveRedundantParsers --dump %t %s 2>&1 | FileCheck --check-prefix=DIAG --allow-empty %s
// RUN: FileCheck %s --input-file %t/redundant-parsers-*-FrontEnd_*_RemoveRedundantParsers.p4
// DIAG-NOT: {{.}}
#include <core.p4>
header h_t { bit<8> f; }
parser Nothing(packet_in pkt, inout h_t h) {
    state start {
        transition accept;
    }
}
parser Resets(packet_in pkt, out h_t h) {
    state start {
        transition accept;
    }
}
parser Something(packet_in pkt, out h_t h) {
    state start {
        pkt.extract(h);
        transition accept;
    }
}
parser Select(packet_in pkt, out h_t h) {
    state start {
        transition select(pkt.lookahead<bit<8>>()) {
            default: accept;
        }
    }
}
parser P(packet_in pkt, out h_t h) {
    Nothing() n1;
    Nothing() n2;
    Something() s;
    Select() sel;
    Resets() r;
    state start {
        n1.apply(pkt, h);
        s.apply(pkt, h);
        transition next;
    }
    state next {
        n2.apply(pkt, h);
        sel.apply(pkt, h);
        r.apply(pkt, h);
        transition accept;
    }
}
parser Pr(packet_in pkt, out h_t h);
package Pk(Pr p);
Pk(P()) main;
// CHECK-NOT:   parser Nothing
// CHECK-LABEL: parser Resets(
// CHECK-LABEL: parser Something(
// CHECK-LABEL: parser Select(
// CHECK-LABEL: parser P(
// CHECK-NOT:     Nothing
// CHECK:         state start {
// CHECK-NEXT:      s_0.apply(pkt, h);
// CHECK-NEXT:      sel_0.apply(pkt, h);
// CHECK-NEXT:      r_0.apply(pkt, h);
// CHECK-NEXT:      transition accept;
