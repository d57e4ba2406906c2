// REQUIRES: p4-parser, p4include
// An architecture file included after a declaration of the program prints
// on a line of its own, and the print compiles again to the same text.
// RUN: %qzm-pna -o %t.json --pp %t.1.p4 %s
// RUN: %qzm-pna -o %t.2.json --pp %t.2.p4 %t.1.p4
// RUN: diff %t.1.p4 %t.2.p4
// RUN: FileCheck %s --input-file %t.1.p4
// CHECK: const bit<16> ETHERTYPE_IPV4 = 0x800;
// CHECK-NEXT: #include <pna.p4>
#include <core.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
#include <pna.p4>

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

struct headers_t { ethernet_t eth; }
struct meta_t { }

parser P(packet_in pkt, out headers_t hdr, inout meta_t m, in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition accept;
    }
}

control MainC(inout headers_t hdr, inout meta_t m, in pna_main_input_metadata_t istd,
              inout pna_main_output_metadata_t ostd) {
    apply {
        if (hdr.eth.etherType == ETHERTYPE_IPV4) {
            send_to_port(istd.input_port);
        } else {
            drop_packet();
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), MainC(), D()) main;
