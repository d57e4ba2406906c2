// REQUIRES: p4include
// The reads of a parser that may be uninitialised are told state by state,
// in the order a walk from start reaches the states (a state's reads in the
// order they are written), whatever the order the analysis takes the states
// in: `one` before `two`, the then branch of an `if` (made states of its
// own) before the else branch.
// RUN: %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not='may be uninitialized' %s
// CHECK: uninitialized-parser-order.p4([[# @LINE+19]]): [--Wwarn=uninitialized-use] warning: first may be uninitialized
// CHECK: uninitialized-parser-order.p4([[# @LINE+19]]): [--Wwarn=uninitialized-use] warning: second may be uninitialized
// CHECK: uninitialized-parser-order.p4([[# @LINE+20]]): [--Wwarn=uninitialized-use] warning: inThen may be uninitialized
// CHECK: uninitialized-parser-order.p4([[# @LINE+19]]): [--Wwarn=uninitialized-use] warning: inElse may be uninitialized
#include <core.p4>
#include <pna.p4>
header h_t { bit<8> f; bit<8> g; }
struct headers_t { h_t h; h_t i; }
struct meta_t { bit<8> x; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    bit<8> first;
    bit<8> second;
    bit<8> inThen;
    bit<8> inElse;
    state start {
        pkt.extract(hdr.h);
        transition select(hdr.h.f) { 0: one; default: two; }
    }
    state one { hdr.h.g = first; transition three; }
    state two { hdr.h.g = second; transition three; }
    state three {
        if (hdr.h.g == 1) { meta.x = inThen; } else { meta.x = inElse; }
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { hdr.h.f = meta.x; send_to_port((PortId_t)0); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
