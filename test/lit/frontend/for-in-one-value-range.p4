// REQUIRES: p4include
// A loop over a range of one value (bounds equal as written, typed, or named
// by a constant) keeps its range through the front end: it reaches the
// target's refusal of loops at the loop, like any other for-in loop. Folding
// such a range to its value is for keysets only.
// RUN: %not %qzm-pna %s 2>&1 | FileCheck %s --implicit-check-not=error:
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --top4 FrontEndLast --dump %t %s >/dev/null 2>&1
// RUN: FileCheck --check-prefix=P4 %s --input-file %t/for-in-one-value-range-0001-FrontEnd_*_FrontEndLast.p4
// P4: 8w3: accept;
// P4-COUNT-3: for ({{.*}} in 8w2 .. 8w2) {
#include <core.p4>
#include <pna.p4>
const bit<8> N = 2;
header h_t { bit<8> a; bit<8> b; }
struct hs_t { h_t h; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.b) { 3 .. 3: accept; default: reject; }
    }
}
control D(packet_out pkt, inout hs_t hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
control C(inout hs_t hdr, inout m_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        for (bit<8> i in 2 .. 2) { hdr.h.a = i; }
// CHECK: for-in-one-value-range.p4([[# @LINE-1]]): {{.*}}error: VESKA does not support loops
        for (bit<8> i in 8w2 .. 8w2) { hdr.h.a = i; }
// CHECK: for-in-one-value-range.p4([[# @LINE-1]]): {{.*}}error: VESKA does not support loops
        for (bit<8> i in N .. N) { hdr.h.b = i; }
// CHECK: for-in-one-value-range.p4([[# @LINE-1]]): {{.*}}error: VESKA does not support loops
    }
}
PNA_NIC(P(), C(), D()) main;
