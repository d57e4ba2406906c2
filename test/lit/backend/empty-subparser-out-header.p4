// REQUIRES: p4include, pna-backend
// A sub-parser that does nothing still gives its out parameters new values:
// the header extracted before it is applied comes back invalid. Without an
// out parameter it is dropped and the header stays valid.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s
// RUN: python3 %S/Inputs/print-ops.py %t/out.json | FileCheck %s
// CHECK:      P extract  ['h']
// CHECK-NEXT: P primitive remove_header ['h']
// CHECK-NEXT: P extract  ['h2']
// CHECK-NEXT: A
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> a; }
struct headers_t { h_t h; h_t h2; }
struct meta_t { }
parser Resets(packet_in p, out h_t h) { state start { transition accept; } }
parser Keeps(packet_in p, inout h_t h) { state start { transition accept; } }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Resets() resets;
    Keeps() keeps;
    state start {
        pkt.extract(hdr.h);
        resets.apply(pkt, hdr.h);
        pkt.extract(hdr.h2);
        keeps.apply(pkt, hdr.h2);
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply {
        if (hdr.h.isValid()) { hdr.h.a = 1; }
        if (hdr.h2.isValid()) { hdr.h2.a = 2; }
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); pkt.emit(hdr.h2); }
}
PNA_NIC(P(), C(), D()) main;
