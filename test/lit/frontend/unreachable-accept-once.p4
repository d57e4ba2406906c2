// REQUIRES: p4include, pna-backend
// A parser that never reaches accept is warned about once: the mid end's
// simplification of parsers found again the state the front end's kept,
// and the built-in state has no position to tell the two apart.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck %s --implicit-check-not=warning:
// CHECK: unreachable-accept-once.p4([[# @LINE + 6]]): [--Wwarn=unreachable] warning: accept state in parser P is unreachable
#include <core.p4>
#include <pna.p4>
header h8_t { bit<8> v; }
struct headers_t { h8_t a; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.a);
        transition select(hdr.a.v) { }
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)32w1); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.a); }
}
PNA_NIC(P(), C(), D()) main;
