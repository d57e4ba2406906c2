// REQUIRES: p4include, pna-backend
// Hashes: both forms of get_hash (the modulo form with base and maximum),
// the data as a field list, and each algorithm the target maps, the
// target's default written as crc16.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: sed -e 's/"filename" : "[^"]*"/"filename" : ""/' -e 's/"program" : "[^"]*"/"program" : ""/' %t/out.json > %t/norm.json
// RUN: diff %S/Inputs/hash.json %t/norm.json
// RUN: test ! -s %t/err.txt
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<16> h1; bit<32> h2; bit<16> h3; bit<16> h4; bit<32> h5; bit<16> h6; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) crc16;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) crc32;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16_CUSTOM) crc16c;
    Hash<bit<16>>(PNA_HashAlgorithm_t.IDENTITY) ident;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32_CUSTOM) crc32c;
    Hash<bit<16>>(PNA_HashAlgorithm_t.TARGET_DEFAULT) dflt;
    action hashes() {
        meta.h1 = crc16.get_hash({hdr.eth.src, hdr.eth.dst});
        meta.h2 = crc32.get_hash(32w10, {hdr.eth.type}, 32w1024);
        meta.h3 = crc16c.get_hash(hdr.eth);
        meta.h4 = ident.get_hash({hdr.eth.type});
        meta.h5 = crc32c.get_hash({hdr.eth.dst});
        meta.h6 = dflt.get_hash(16w0, {hdr.eth.src}, 16w100);
    }
    table t { key = { hdr.eth.dst: exact; } actions = { hashes; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
