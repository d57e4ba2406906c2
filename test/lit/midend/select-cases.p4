// REQUIRES: p4include
// Select cases after the first default are dropped with a warning each; a
// select left with its default alone becomes a plain transition, with a
// warning naming the key list. @noWarn("parser-transition") silences both
// and the cases go all the same.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-toy --top4 "MidEnd_.*_SimplifySelectCases" --dump %t %s 2>&1 | FileCheck --check-prefix=WARN --implicit-check-not=warning: %s
// WARN:      select-cases.p4(23): [--Wwarn=parser-transition] warning: 2: reject: unreachable
// WARN-NEXT:             2: reject;
// WARN:      select-cases.p4(24): [--Wwarn=parser-transition] warning: 3: one: unreachable
// WARN:      select-cases.p4(30): [--Wwarn=parser-transition] warning: 1: reject: unreachable
// WARN:      select-cases.p4(28): [--Wwarn=parser-transition] warning: '{ hdr.h.g }': transition does not depend on select argument
// RUN: FileCheck %s --input-file %t/select-cases-0001-P4::VESKA::PnaNicMidEnd_*_SimplifySelectCases.p4
#include <core.p4>
header H { bit<8> f; bit<8> g; }
struct Hdrs { H h; }
parser P(packet_in pkt, out Hdrs hdr) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.f) {
            1: one;
            default: two;
            2: reject;
            3: one;
        }
    }
    state one {
        transition select(hdr.h.g) {
            default: accept;
            1: reject;
        }
    }
    @noWarn("parser-transition")
    state two {
        transition select(hdr.h.g) {
            default: accept;
            1: reject;
        }
    }
}
// CHECK:      state start {
// CHECK:          transition select(hdr.h.f) {
// CHECK-NEXT:         8w1: one;
// CHECK-NEXT:         default: two;
// CHECK-NEXT:     }
// CHECK:      state one {
// CHECK-NEXT:     transition accept;
// CHECK:      state two {
// CHECK-NEXT:     transition accept;
parser PT(packet_in pkt, out Hdrs hdr);
package Top(PT p);
Top(P()) main;
