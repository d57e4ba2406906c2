// REQUIRES: p4include
// A lookahead of a struct reads a bit string of its width into a fresh
// temporary, then slices the fields out of it, most significant first; an
// emit of an aggregate becomes one emit per header, in the order the
// headers lie in it.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SimplifyDefUse,UniqueNames --top4 "MidEnd_.*_ExpandLookahead,MidEnd_.*_ExpandEmit,MidEndLast" --dump %t %s
// RUN: FileCheck --check-prefix=LOOK %s --input-file %t/expand-lookahead-emit-0001-P4::VESKA::PnaNicMidEnd_*_ExpandLookahead.p4
// RUN: FileCheck --check-prefix=EMIT %s --input-file %t/expand-lookahead-emit-0002-P4::VESKA::PnaNicMidEnd_*_ExpandEmit.p4
// RUN: ls %t | FileCheck --check-prefix=END %s
#include <core.p4>
struct S { bit<4> a; bool b; int<3> c; }
header E { bit<8> x; }
header I { bit<16> y; }
struct Hs { E ethernet; I ipv4; E[2] stack; }
struct M { S s; bit<8> v; }

// LOOK-LABEL: parser P(
// LOOK:         bit<8> tmp;
// LOOK:         state start {
// LOOK-NEXT:        {
// LOOK-NEXT:            tmp = pkt.lookahead<bit<8>>();
// LOOK-NEXT:            m.s.a = tmp[7:4];
// LOOK-NEXT:            m.s.b = (bool)tmp[3:3];
// LOOK-NEXT:            m.s.c = (int<3>)tmp[2:0];
// LOOK-NEXT:        }
// The value of a discarded lookahead is read into a temporary of its own.
// LOOK-NEXT:        tmp_0 = pkt.lookahead<bit<8>>();
// A lookahead of a bit string stays.
// LOOK-NEXT:        m.v = pkt.lookahead<bit<8>>();
parser P(packet_in pkt, out Hs h, out M m) {
    state start {
        m.s = pkt.lookahead<S>();
        pkt.lookahead<S>();
        m.v = pkt.lookahead<bit<8>>();
        pkt.extract(h.ethernet);
        transition accept;
    }
}

// EMIT-LABEL: control D(
// EMIT:         apply {
// EMIT-NEXT:        {
// EMIT-NEXT:            o.emit<E>(h.ethernet);
// EMIT-NEXT:            o.emit<I>(h.ipv4);
// EMIT-NEXT:            o.emit<E>(h.stack[0]);
// EMIT-NEXT:            o.emit<E>(h.stack[1]);
// EMIT-NEXT:        }
// EMIT-NEXT:        {
// EMIT-NEXT:            o.emit<I>(h.ipv4);
// EMIT-NEXT:            o.emit<E>(h.stack[0]);
// EMIT-NEXT:            o.emit<E>(h.stack[1]);
// EMIT-NEXT:        }
// EMIT-NEXT:        o.emit<E>(h.ethernet);
// EMIT-NEXT:    }
control D(packet_out o, in Hs h) {
    apply {
        o.emit(h);
        o.emit({ h.ipv4, h.stack });
        o.emit(h.ethernet);
    }
}

// END: MidEndLast.p4
parser PT(packet_in pkt, out Hs h, out M m);
control DT(packet_out o, in Hs h);
package Top(PT p, DT d);
Top(P(), D()) main;
