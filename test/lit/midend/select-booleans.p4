// REQUIRES: p4include
// Boolean select keys and the matching top-level keyset elements are cast
// to bit<1>; default stays, and so does a select without booleans.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 "MidEnd_.*_RemoveSelectBooleans" --dump %t %s
// RUN: FileCheck %s --input-file %t/select-booleans-0001-P4::VESKA::PnaNicMidEnd_*_RemoveSelectBooleans.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
struct Hdrs { H h; }
parser P(packet_in pkt, out Hdrs hdr, in bool b) {
    state start {
        pkt.extract(hdr.h);
        transition select(b) {
            true: pair;
            false: plain;
        }
    }
    state pair {
        transition select(b, hdr.h.g) {
            (true, 5): accept;
            (false, default): plain;
            default: reject;
        }
    }
    state plain {
        transition select(hdr.h.f) {
            1: accept;
            default: reject;
        }
    }
}
// CHECK:      transition select((bit<1>)b) {
// CHECK-NEXT:     (bit<1>)true: pair;
// CHECK-NEXT:     (bit<1>)false: plain;
// CHECK:      transition select((bit<1>)b, hdr.h.g) {
// CHECK-NEXT:     ((bit<1>)true, 8w5): accept;
// CHECK-NEXT:     ((bit<1>)false, default): plain;
// CHECK-NEXT:     default: reject;
// CHECK:      transition select(hdr.h.f) {
// CHECK-NEXT:     8w1: accept;
// CHECK-NEXT:     default: reject;
parser PT(packet_in pkt, out Hdrs hdr, in bool b);
package Top(PT p);
Top(P()) main;
