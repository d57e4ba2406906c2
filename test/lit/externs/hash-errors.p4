// REQUIRES: p4include, pna-backend
// A hash the target has no algorithm for is reported on its algorithm,
// and nothing is written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck %s < %t/err.txt
// CHECK: error: ONES_COMPLEMENT16: unsupported hash algorithm for Hash
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<16> h1; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.ONES_COMPLEMENT16) sum;
    action hashes() { meta.h1 = sum.get_hash({hdr.eth.src}); }
    table t { key = { hdr.eth.dst: exact; } actions = { hashes; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
