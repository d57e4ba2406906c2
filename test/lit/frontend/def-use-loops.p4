// REQUIRES: p4include, pna-backend
// In a three-part for loop a continue goes to the updates: a write made
// just before it that an update reads stays (a loop variable, a local, a
// header field), and an update reading a variable that the path through a
// continue leaves unset is warned about. Loops nested deep are analysed in
// time about linear in the depth (the back end then refuses every loop; the
// directory is stripped from the messages).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna --top4 FrontEndLast --dump %t %s 2>&1 | sed 's|^[^ ]*/||' | FileCheck --check-prefix=DIAG %s
// RUN: FileCheck %s --input-file %t/def-use-loops-0001-FrontEnd_*_FrontEndLast.p4
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; bit<8> b; bit<8> c; }
struct hs_t { h_t h; }
struct m_t { }
parser P(packet_in pkt, out hs_t hdr, inout m_t m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control D(packet_out pkt, inout hs_t hdr, in m_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
control C(inout hs_t hdr, inout m_t m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        // CHECK-LABEL: for (i_0 = 8w0;
        // CHECK:       i_0 = i_0 + 8w2;
        // CHECK-NEXT:  continue;
        for (bit<8> i = 0; i < 9; i = i + 1) {
            if (hdr.h.b == i) { i = i + 2; continue; }
            hdr.h.a = hdr.h.a + 1;
        }
        // CHECK-LABEL: for (j_0 = 8w0;
        // CHECK:       x_0 = 8w2;
        // CHECK-NEXT:  continue;
        bit<8> x = 0;
        for (bit<8> j = 0; j < 9; j = j + x) {
            if (hdr.h.b == 1) { x = 2; continue; }
            x = 3;
        }
        // CHECK-LABEL: for (k_0 = 8w0;
        // CHECK:       hdr.h.c = 8w4;
        // CHECK-NEXT:  continue;
        for (bit<8> k = 0; k < 9; k = k + hdr.h.c) {
            if (hdr.h.b == k) { hdr.h.c = 4; continue; }
            hdr.h.c = 1;
        }
        hdr.h.c = 0;
        // DIAG: def-use-loops.p4([[# @LINE+2]]): [--Wwarn=uninitialized-use] warning: y may be uninitialized
        bit<8> y;
        for (bit<8> n = 0; n < 9; n = n + y) {
            if (hdr.h.b == 1) { continue; }
            y = 3;
        }
        // CHECK-LABEL: for (i24_0 = 8w0;
        // CHECK:       for (i1_0 = 8w0; i1_0 < 8w3; i1_0 = i1_0 + 8w1) {
        // CHECK-NEXT:    hdr.h.a = hdr.h.a + 8w1;
        for (bit<8> i24 = 0; i24 < 3; i24 = i24 + 1) {
        for (bit<8> i23 = 0; i23 < 3; i23 = i23 + 1) {
        for (bit<8> i22 = 0; i22 < 3; i22 = i22 + 1) {
        for (bit<8> i21 = 0; i21 < 3; i21 = i21 + 1) {
        for (bit<8> i20 = 0; i20 < 3; i20 = i20 + 1) {
        for (bit<8> i19 = 0; i19 < 3; i19 = i19 + 1) {
        for (bit<8> i18 = 0; i18 < 3; i18 = i18 + 1) {
        for (bit<8> i17 = 0; i17 < 3; i17 = i17 + 1) {
        for (bit<8> i16 = 0; i16 < 3; i16 = i16 + 1) {
        for (bit<8> i15 = 0; i15 < 3; i15 = i15 + 1) {
        for (bit<8> i14 = 0; i14 < 3; i14 = i14 + 1) {
        for (bit<8> i13 = 0; i13 < 3; i13 = i13 + 1) {
        for (bit<8> i12 = 0; i12 < 3; i12 = i12 + 1) {
        for (bit<8> i11 = 0; i11 < 3; i11 = i11 + 1) {
        for (bit<8> i10 = 0; i10 < 3; i10 = i10 + 1) {
        for (bit<8> i9 = 0; i9 < 3; i9 = i9 + 1) {
        for (bit<8> i8 = 0; i8 < 3; i8 = i8 + 1) {
        for (bit<8> i7 = 0; i7 < 3; i7 = i7 + 1) {
        for (bit<8> i6 = 0; i6 < 3; i6 = i6 + 1) {
        for (bit<8> i5 = 0; i5 < 3; i5 = i5 + 1) {
        for (bit<8> i4 = 0; i4 < 3; i4 = i4 + 1) {
        for (bit<8> i3 = 0; i3 < 3; i3 = i3 + 1) {
        for (bit<8> i2 = 0; i2 < 3; i2 = i2 + 1) {
        for (bit<8> i1 = 0; i1 < 3; i1 = i1 + 1) {
            hdr.h.a = hdr.h.a + 1;
        }}}}}}}}}}}}}}}}}}}}}}}}
    }
}
PNA_NIC(P(), C(), D()) main;
