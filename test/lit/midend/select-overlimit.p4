// REQUIRES: p4include
// A list keyset expanding into more than 100 cases is an error, reported
// through the warning routine under the name "overlimit"; the cases are
// made all the same. 100 cases, and a lone range of any size, pass.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: select-overlimit.p4(19): [--Werror=overlimit] error: select key set expression with a range expands into 121 ternary key set expressions, which may lead to run-time performance or parser configuration space issues in some targets.
// RUN: %qzm-toy -DUNDER %s 2>&1 | FileCheck --allow-empty --check-prefix=UNDER %s
// UNDER-NOT: {{.}}
#include <core.p4>
header H { bit<32> a; bit<32> b; bit<64> c; }
struct Hdrs { H h; }
parser P(packet_in pkt, out Hdrs hdr) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.a, hdr.h.b) {
#ifdef UNDER
            (1 .. 1023, 1 .. 1023): wide;
#else
            (1 .. 2047, 1 .. 2047): wide;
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
