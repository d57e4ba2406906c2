// The simulator leaves a header alone when a variable-length extract into it
// fails, as the NIC does: the header keeps the length and the bits of its
// earlier extract, and is emitted as that extract left it, whether the new
// length is too long for the header (HeaderTooShort, 4) or for the packet
// (PacketTooShort, 1). An extract that succeeds replaces both.
// REQUIRES: p4include, pna-backend
// RUN: %qzm-pna -o %t.json %s
// RUN: %veska-json-check %t.json
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 02aabb09ff | FileCheck --check-prefix=LONG %s
// LONG: packet 02aabb09ff
// LONG: parser_error 4
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 02aabb03cc | FileCheck --check-prefix=SHORT %s
// SHORT: packet 02aabb03cc
// SHORT: parser_error 1
// RUN: %examples/../test/fuzz/veska_sim.py %t.json 02aabb01dd77 | FileCheck --check-prefix=AGAIN %s
// AGAIN: packet 01dd77
// AGAIN: parser_error 0
#include <core.p4>
#include <pna.p4>

header opt_t { bit<8> len; varbit<32> data; }
struct headers_t { opt_t o; }
struct metadata_t { }

parser P(packet_in pkt, out headers_t hdr, inout metadata_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.o, (bit<32>)pkt.lookahead<bit<8>>() * 8);
        transition again;
    }
    state again {
        pkt.extract(hdr.o, (bit<32>)pkt.lookahead<bit<8>>() * 8);
        transition accept;
    }
}

control C(inout headers_t hdr, inout metadata_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout headers_t hdr, in metadata_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P(), C(), D()) main;
