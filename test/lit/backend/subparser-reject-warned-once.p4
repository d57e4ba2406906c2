// REQUIRES: p4include, pna-backend
// A sub-parser applied twice is inlined twice, and each copy holds the
// reject written once: the warning about it is given once, at its place.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: %veska-json-check %t/out.json
// CHECK: subparser-reject-warned-once.p4([[# @LINE+7]]): [--Wwarn=unsupported] warning: Explicit transition to reject not supported on this target
#include <core.p4>
#include <pna.p4>
header a_t { bit<8> x; }
struct H { a_t p; a_t q; }
struct M { }
parser Sub(packet_in pkt, out a_t h) {
    state start { pkt.extract(h); transition select(h.x) { 0: reject; default: accept; } }
}
parser P(packet_in pkt, out H hdr, inout M meta, in pna_main_parser_input_metadata_t istd) {
    Sub() sp;
    state start { sp.apply(pkt, hdr.p); sp.apply(pkt, hdr.q); transition accept; }
}
control C(inout H hdr, inout M meta, in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) { apply { } }
control D(packet_out pkt, inout H hdr, in M meta, in pna_main_output_metadata_t ostd) { apply { pkt.emit(hdr.p); pkt.emit(hdr.q); } }
PNA_NIC(P(), C(), D()) main;
