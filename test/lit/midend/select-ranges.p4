// REQUIRES: p4include
// Range keysets become value/mask keysets, each block as large as its
// alignment and the rest of the range allow, in place and in order. A
// signed range is matched on its two's complement patterns, negative part
// first, and its key is cast to bit<w>. A hexadecimal bound gives
// hexadecimal masks. An inverted range warns, quoting its bounds as written
// where it is written (a named constant too, not at its declaration), and
// its case goes; in a list keyset the whole case goes.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --excludeFrontendPasses SideEffectOrdering,P4::PassRepeated --excludeMidendPasses P4::StrengthReduction,P4::PassRepeated --top4 "MidEnd_.*_DoReplaceSelectRange" --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// RUN: FileCheck %s --input-file %t/select-ranges-0001-P4::VESKA::PnaNicMidEnd_*_DoReplaceSelectRange.p4
// RUN: %qzm-toy -DNAMED %s 2>&1 | FileCheck --check-prefix=NAMED --implicit-check-not=warning: %s
#include <core.p4>
#ifdef NAMED
const bit<8> LOW = 0x40;
const bit<8> HIGH = 0x30;
#endif
header H { bit<8> f; bit<8> g; bit<4> s; bit<4> t; }
struct Hdrs { H h; }
parser P(packet_in pkt, out Hdrs hdr) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.f) {
            8w0 .. 8w200: accept;
            0x20 .. 0x23: reject;
            7 .. 7: next;
            default: signed;
        }
    }
    state signed {
        transition select((int<4>)hdr.h.s) {
            -3 .. 2: accept;
            -8 .. -5: reject;
            default: pair;
        }
    }
    state pair {
        transition select(hdr.h.s, hdr.h.t) {
            (0 .. 3, 1 .. 6): accept;
            (4, 0 .. 15): reject;
            default: next;
        }
    }
    state next {
        transition select(hdr.h.f, hdr.h.g) {
#ifdef NAMED
            (LOW .. HIGH, 1): reject;
// NAMED: select-ranges.p4([[# @LINE-1]]): [--Wwarn=invalid] warning: LOW-HIGH: Range with end less than start is treated as an empty range
// NAMED-NEXT: {{^}}            (LOW .. HIGH, 1): reject;
// NAMED-NEXT: {{^}}             ^^^
// NAMED-NEXT: select-ranges.p4([[# @LINE-4]])
// NAMED-NEXT: {{^}}            (LOW .. HIGH, 1): reject;
// NAMED-NEXT: {{^}}                    ^^^^
#else
            (0x10 .. 0x0f, 1): reject;
// WARN: select-ranges.p4([[# @LINE-1]]): [--Wwarn=invalid] warning: 0x10-0x0f: Range with end less than start is treated as an empty range
#endif
            (1, 9 .. 3): reject;
// WARN: select-ranges.p4([[# @LINE-1]]): [--Wwarn=invalid] warning: 9-3: Range with end less than start is treated as an empty range
// NAMED: select-ranges.p4([[# @LINE-2]]): [--Wwarn=invalid] warning: 9-3: Range with end less than start is treated as an empty range
            (1, 2): accept;
            default: reject;
        }
    }
}
// CHECK:      transition select(hdr.h.f) {
// CHECK-NEXT:     8w0 &&& 8w128: accept;
// CHECK-NEXT:     8w128 &&& 8w192: accept;
// CHECK-NEXT:     8w192 &&& 8w248: accept;
// CHECK-NEXT:     8w200 &&& 8w255: accept;
// CHECK-NEXT:     8w0x20 &&& 8w0xfc: reject;
// CHECK-NEXT:     8w7 &&& 8w255: next;
// CHECK-NEXT:     default: signed;
// CHECK:      transition select((bit<4>)(int<4>)hdr.h.s) {
// CHECK-NEXT:     4w13 &&& 4w15: accept;
// CHECK-NEXT:     4w14 &&& 4w14: accept;
// CHECK-NEXT:     4w0 &&& 4w14: accept;
// CHECK-NEXT:     4w2 &&& 4w15: accept;
// CHECK-NEXT:     4w8 &&& 4w12: reject;
// CHECK-NEXT:     default: pair;
// CHECK:      transition select(hdr.h.s, hdr.h.t) {
// CHECK-NEXT:     (4w0 &&& 4w12, 4w1 &&& 4w15): accept;
// CHECK-NEXT:     (4w0 &&& 4w12, 4w2 &&& 4w14): accept;
// CHECK-NEXT:     (4w0 &&& 4w12, 4w4 &&& 4w14): accept;
// CHECK-NEXT:     (4w0 &&& 4w12, 4w6 &&& 4w15): accept;
// CHECK-NEXT:     (4w4, 4w0 &&& 4w0): reject;
// CHECK-NEXT:     default: next;
// CHECK:      transition select(hdr.h.f, hdr.h.g) {
// CHECK-NEXT:     (8w1, 8w2): accept;
// CHECK-NEXT:     default: reject;
parser PT(packet_in pkt, out Hdrs hdr);
package Top(PT p);
Top(P()) main;
