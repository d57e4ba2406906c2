// REQUIRES: p4include, pna-backend
// The headers of a headers structure that nests another are renamed when
// the structure is flattened; a write of one after its emit is refused
// naming the header, and quoting the statement, as the program writes them.
// RUN: %not %qzm-pna -o %t.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// CHECK: ([[# @LINE + 22]]): [--Werror=unsupported] error: hdr.ip.ttl = 1: writes hdr.ip after the deparser has emitted it; this target emits every header after the deparser's other statements
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ip_t { bit<8> ttl; bit<8> proto; }
struct l2_t { eth_t eth; }
struct H { l2_t l2; ip_t ip; }
struct M { bit<8> x; }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.l2.eth); pkt.extract(hdr.ip); transition accept; }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)32w1); }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
        hdr.ip.ttl = 1;
    }
}

PNA_NIC(P(), C(), D()) main;
