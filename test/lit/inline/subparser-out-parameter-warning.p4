// REQUIRES: p4include, pna-backend
// An out parameter a sub-parser may leave unset is reported once, at the
// parser, however often it is applied: the copy back of each inlined
// application read the compiler's own variable ("r_0 may be uninitialized").
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// RUN: %veska-json-check %t/out.json
#include <core.p4>
#include <pna.p4>
header e_t { bit<8> v; }
struct H { e_t x; e_t y; }
struct M { bit<8> m; bit<8> n; }
// CHECK: subparser-out-parameter-warning.p4([[# @LINE+1]]): [--Wwarn=uninitialized-out-param] warning: out parameter 'r' may be uninitialized when 'Sub' terminates
parser Sub(packet_in pkt, out e_t x, out bit<8> r) {
    state start { pkt.extract(x); transition select(x.v) { 0: set; default: accept; } }
    state set { r = 1; transition accept; }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    Sub() sub;
    state start {
        sub.apply(pkt, hdr.x, meta.m);
        sub.apply(pkt, hdr.y, meta.n);
        transition accept;
    }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.x); pkt.emit(hdr.y); }
}
PNA_NIC(P(), C(), D()) main;
