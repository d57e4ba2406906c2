// REQUIRES: p4include
// Keysets must be compile-time constants: each part that is not is an
// error, a list can give several, a struct literal's fields too (a struct
// constant is one); one after the first default is dropped without an error.
// In a sub-parser copied into its caller, a parameter is quoted where the
// keyset names it (in a struct literal, by the literal; also written over
// lines, its ":" on the next), not as the argument or a temporary.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: %not %qzm-pna -DSUB %s 2>&1 | FileCheck --check-prefix=SUB %s --implicit-check-not=error:
// CHECK: select-constants.p4(22): [--Werror=invalid] error: v: must be a compile-time constant
// CHECK: select-constants.p4(23): [--Werror=invalid] error: hdr.h.g: must be a compile-time constant
// CHECK: select-constants.p4(23): [--Werror=invalid] error: v: must be a compile-time constant
// CHECK: select-constants.p4(26): [--Werror=invalid] error: hdr.h.g: must be a compile-time constant
#include <core.p4>
header H { bit<8> f; bit<8> g; }
struct Hdrs { H h; }
struct pair_t { bit<8> x; bit<8> y; }
parser P(packet_in pkt, out Hdrs hdr, in bit<8> v) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.f, hdr.h.g) {
            (v, 1): accept;
            (hdr.h.g, v): accept;
            (1 .. 2, 3 &&& 4): accept;
            (pair_t){ 1, 2 }: accept;
            (pair_t){ hdr.h.g, 2 }: accept;
            default: reject;
            (v, v): accept;
        }
    }
}
#ifdef SUB
parser Sub(packet_in pkt, inout Hdrs hdr, in bit<8> k) {
    state start {
        transition select(hdr.h.f, hdr.h.g) {
            (k, 1): one;
// SUB: select-constants.p4([[# @LINE-1]]): [--Werror=invalid] error: k: must be a compile-time constant
// SUB-NEXT: {{^}}            (k, 1): one;
// SUB-NEXT: {{^}}             ^
            (pair_t){ 1, k }: one;
// SUB: select-constants.p4([[# @LINE-1]]): [--Werror=invalid] error: (pair_t){ 1, k }: must be a compile-time constant
            (2,
             k): one;
// SUB: select-constants.p4([[# @LINE-1]]): [--Werror=invalid] error: k: must be a compile-time constant
// SUB-NEXT: {{^}}             k): one;
// SUB-NEXT: {{^}}             ^
            (k, // a comment: with a colon
             3): one;
// SUB: select-constants.p4([[# @LINE-2]]): [--Werror=invalid] error: k: must be a compile-time constant
            default: one;
        }
    }
    state one {
        transition select(hdr.h.f) {
            (k .. 9): accept;
// SUB: select-constants.p4([[# @LINE-1]]): [--Werror=invalid] error: k: must be a compile-time constant
            k: accept;
// SUB: select-constants.p4([[# @LINE-1]]): [--Werror=invalid] error: k: must be a compile-time constant
            k + 1 // the label alone
                : accept;
// SUB: select-constants.p4([[# @LINE-2]]): [--Werror=invalid] error: k + 1: must be a compile-time constant
// SUB-NEXT: {{^}}            k + 1 // the label alone
// SUB-NEXT: {{^}}            ^^^^^{{$}}
            default: reject;
        }
    }
}
parser Q(packet_in pkt, out Hdrs hdr, in bit<8> v) {
    Sub() sub;
    state start {
        pkt.extract(hdr.h);
        sub.apply(pkt, hdr, v + 1);
        transition accept;
    }
}
#endif
parser PT(packet_in pkt, out Hdrs hdr, in bit<8> v);
package Top(PT p);
#ifdef SUB
Top(Q()) main;
#else
Top(P()) main;
#endif
