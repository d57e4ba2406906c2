// REQUIRES: p4include, pna-backend
// A hash the target has no algorithm for is reported on its algorithm,
// and nothing is written. So is a constant maximum of 0, which the target
// would take the hash modulo, at the argument as written (a named constant
// by its name, not at its declaration).
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck %s < %t/err.txt
// RUN: %not %qzm-pna -DZERO -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=ZERO %s < %t/err.txt
// CHECK: error: ONES_COMPLEMENT16: unsupported hash algorithm for Hash
// ZERO: hash-errors.p4([[# @LINE+26]]): [--Werror=unsupported] error: 16w0: the maximum of get_hash must not be 0: the target takes the hash modulo it
// RUN: %not %qzm-pna -DZERO -DNAMED -o %t/out.json %s 2> %t/err.txt
// RUN: test ! -e %t/out.json
// RUN: FileCheck --check-prefix=NAMED %s < %t/err.txt
// NAMED: hash-errors.p4([[# @LINE+19]]): [--Werror=unsupported] error: NO_BUCKETS: the maximum of get_hash must not be 0: the target takes the hash modulo it
// NAMED-NEXT: meta.h1 = sum.get_hash(16w0, {hdr.eth.src}, NO_BUCKETS);
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<16> h1; }
const bit<16> NO_BUCKETS = 0;

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
#if defined(NAMED)
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) sum;
    action hashes() { meta.h1 = sum.get_hash(16w0, {hdr.eth.src}, NO_BUCKETS); }
#elif defined(ZERO)
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) sum;
    action hashes() { meta.h1 = sum.get_hash(16w0, {hdr.eth.src}, 16w0); }
#else
    Hash<bit<16>>(PNA_HashAlgorithm_t.ONES_COMPLEMENT16) sum;
    action hashes() { meta.h1 = sum.get_hash({hdr.eth.src}); }
#endif
    table t { key = { hdr.eth.dst: exact; } actions = { hashes; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
