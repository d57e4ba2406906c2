// The simulator runs a variable-length extract into the next element of a
// stack and a copy of one variable-length field into another, as the NIC
// does: each element keeps the length its extract gave, the copied field
// takes the other one's bits and length, and a full stack stops the parser
// with StackOutOfBounds (3).
// REQUIRES: p4include, pna-backend
// RUN: %qzm-pna -o %t.json %s
// RUN: %veska-json-check %t.json
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 02aabb001234ff | FileCheck --check-prefix=TWO %s
// TWO: packet 02aabb0002aabb1334ff
// TWO: parser_error 0
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 01aa02bbcc03ddeeff99 | FileCheck --check-prefix=FULL %s
// FULL: packet 01aa02bbcc01aa03ddeeff99
// FULL: parser_error 3
#include <core.p4>
#include <pna.p4>

header opt_t { bit<8> len; varbit<32> data; }
header tail_t { bit<16> x; }
struct headers_t { opt_t[2] os; opt_t copy; tail_t tl; }
struct metadata_t { }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.os.next, (bit<32>)pkt.lookahead<bit<8>>() * 8);
        transition select(hdr.os.last.len) { 0: done; default: start; }
    }
    state done { pkt.extract(hdr.tl); transition accept; }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        hdr.copy.setValid();
        hdr.copy.len = hdr.os[0].len;
        hdr.copy.data = hdr.os[0].data;
        hdr.tl.x = hdr.tl.x + 0x100;
    }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
