// REQUIRES: p4include, pna-backend
// The target computes Internet checksums in its parser and deparser only:
// one declared in the main control is reported, and nothing else, however
// its sum is taken.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --implicit-check-not=error: %s < %t/err.txt
// CHECK: error: InternetChecksum: not supported in pipeline on this target
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<16> sum; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    action sum() { ck.clear(); ck.add({hdr.eth.type}); meta.sum = ck.get(); }
    table t { key = { hdr.eth.dst: exact; } actions = { sum; } }
    apply { t.apply(); hdr.eth.type = ck.get_state(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
