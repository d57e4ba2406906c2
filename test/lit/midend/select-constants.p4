// REQUIRES: p4include
// Keysets must be compile-time constants: each part that is not is an
// error, a list can give several, a struct literal's fields too (a struct
// constant is one); one after the first default is dropped without an error.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// CHECK: select-constants.p4(18): [--Werror=invalid] error: v: must be a compile-time constant
// CHECK: select-constants.p4(19): [--Werror=invalid] error: hdr.h.g: must be a compile-time constant
// CHECK: select-constants.p4(19): [--Werror=invalid] error: v: must be a compile-time constant
// CHECK: select-constants.p4(22): [--Werror=invalid] error: hdr.h.g: must be a compile-time constant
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
parser PT(packet_in pkt, out Hdrs hdr, in bit<8> v);
package Top(PT p);
Top(P()) main;
