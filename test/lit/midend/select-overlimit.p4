// REQUIRES: p4include
// A list keyset expanding into more than 100 cases is an error, reported
// through the warning routine under the name "overlimit". The count is
// reached without making the cases, which the pass's output then does not
// hold: three full ranges would make 216000 of them. 100 cases, and a lone
// range of any size, pass.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna %s --top4 DoReplaceSelectRange --dump %t 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: select-overlimit.p4(32): [--Werror=overlimit] error: select key set expression with a range expands into 121 ternary key set expressions, which may lead to run-time performance or parser configuration space issues in some targets.
// RUN: cat %t/*DoReplaceSelectRange.p4 | FileCheck --check-prefix=UNMADE %s
// UNMADE: transition select(hdr.h.a, hdr.h.b) {
// UNMADE-NEXT: (32w1 .. 32w2047, 32w1 .. 32w2047): wide;
// UNMADE-NEXT: default: reject;
// RUN: %not %qzm-pna -DFULL %s 2>&1 | FileCheck --check-prefix=FULL %s --implicit-check-not=error:
// FULL: select-overlimit.p4(26): [--Werror=overlimit] error: select key set expression with a range expands into 216000 ternary key set expressions,
// RUN: %qzm-toy -DUNDER %s 2>&1 | FileCheck --allow-empty --check-prefix=UNDER %s
// UNDER-NOT: {{.}}
#include <core.p4>
header H { bit<32> a; bit<32> b; bit<64> c; }
struct Hdrs { H h; }
parser P(packet_in pkt, out Hdrs hdr) {
    state start {
        pkt.extract(hdr.h);
#ifdef FULL
        transition select(hdr.h.a[30:0], hdr.h.b[30:0], hdr.h.c[30:0]) {
            (1 .. 0x7ffffffe, 1 .. 0x7ffffffe, 1 .. 0x7ffffffe): wide;
#else
        transition select(hdr.h.a, hdr.h.b) {
#ifdef UNDER
            (1 .. 1023, 1 .. 1023): wide;
#else
            (1 .. 2047, 1 .. 2047): wide;
#endif
#endif
            default: reject;
        }
    }
    state wide {
        transition select(hdr.h.c) {
            1 .. 0xfffffffffffffffe: accept;
            default: reject;
        }
    }
}
parser PT(packet_in pkt, out Hdrs hdr);
package Top(PT p);
Top(P()) main;
