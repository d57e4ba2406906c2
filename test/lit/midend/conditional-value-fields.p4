// REQUIRES: p4include, pna-backend
// A field, an element or the validity of a conditional header, struct or
// stack is read in the conditional's branches, `c ? h.a : g.a`: written by
// hand, left by the comparison of conditional values, or by the flattening
// of a metadata struct (whose branches become struct literals). The target
// reads fields of named instances only; the back end once wrote these as
// fields with an empty name, which the NIC refuses.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json --top4 "MidEnd_.*_FlattenInterfaceStructs" --dump %t %s
// RUN: %veska-json-check %t/out.json
// RUN: FileCheck %s --input-file %t/conditional-value-fields-0001-P4::VESKA::PnaNicMidEnd_*_FlattenInterfaceStructs.p4
// Without the rewrite (it closes the flattening) the back end reports the
// field it cannot write, and writes no file.
// RUN: %not %qzm-pna -o %t/none.json --excludeMidendPasses FlattenInterfaceStructs %s 2>&1 \
// RUN:   | FileCheck --check-prefix=BACK %s
// RUN: test ! -e %t/none.json
// BACK: error: (hdr.h.a == 1 ? hdr.h : hdr.g).b: a field of a computed value is not supported on this target

// CHECK-LABEL: apply {
// CHECK-NEXT: hdr.h.a = (hdr.h.a == 8w1 ? hdr.h.b : hdr.g.b);
// CHECK-NEXT: meta._m_x0 = (hdr.h.a == 8w2 ? meta._m_x0 : meta._n_x2);
// CHECK-NEXT: if (!(hdr.h.a == 8w3 ? hdr.h.isValid() : hdr.g.isValid()) && !hdr.g.isValid() || (hdr.h.a == 8w3 ? hdr.h.isValid() : hdr.g.isValid()) && hdr.g.isValid() && (hdr.h.a == 8w3 ? hdr.h.a : hdr.g.a) == hdr.g.a && (hdr.h.a == 8w3 ? hdr.h.b : hdr.g.b) == hdr.g.b) {
// CHECK:      if (true && (hdr.h.a == 8w4 ? meta._m_x0 : meta._n_x2) == meta._n_x2 && (hdr.h.a == 8w4 ? meta._m_y1 : meta._n_y3) == meta._n_y3) {
// CHECK:      if (true && (!(hdr.h.a == 8w5 ? hdr.hs[0].isValid() : hdr.gs[0].isValid()) && !hdr.gs[0].isValid()
// CHECK-SAME: (hdr.h.a == 8w5 ? hdr.hs[1].b : hdr.gs[1].b) == hdr.gs[1].b)) {
#include <core.p4>
#include <pna.p4>
header H { bit<8> a; bit<8> b; }
struct f_t { bit<8> x; bit<8> y; }
struct hdr_t { H h; H g; H[2] hs; H[2] gs; }
struct meta_t { f_t m; f_t n; }
parser P(packet_in pkt, out hdr_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); pkt.extract(hdr.g); transition accept; }
}
control C(inout hdr_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.h.a = (hdr.h.a == 1 ? hdr.h : hdr.g).b;
        meta.m.x = (hdr.h.a == 2 ? meta.m : meta.n).x;
        if ((hdr.h.a == 3 ? hdr.h : hdr.g) == hdr.g) { hdr.h.b = 1; }
        if ((hdr.h.a == 4 ? meta.m : meta.n) == meta.n) { hdr.h.b = 2; }
        if ((hdr.h.a == 5 ? hdr.hs : hdr.gs) == hdr.gs) { hdr.h.b = 3; }
        hdr.g.a = meta.m.x;
    }
}
control D(packet_out pkt, inout hdr_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
