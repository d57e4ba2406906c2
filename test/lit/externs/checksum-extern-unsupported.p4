// REQUIRES: p4include, pna-backend
// The target computes Internet checksums only: each call of a Checksum
// extern is refused, shown as written (an assigned get without its
// destination), and no pipeline description is written. An instance no
// call uses is no error.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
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
    Checksum<bit<16>>(PNA_HashAlgorithm_t.CRC16) ck;
    Checksum<bit<16>>(PNA_HashAlgorithm_t.CRC16) idle;
    action sum() {
        // CHECK: checksum-extern-unsupported.p4([[#@LINE+1]]): [--Werror=unsupported] error: ck.clear(): Checksum is not supported on this target
        ck.clear();
        // CHECK: checksum-extern-unsupported.p4([[#@LINE+1]]): [--Werror=unsupported] error: ck.update({hdr.eth.src, meta.sum}): Checksum is not supported on this target
        ck.update({hdr.eth.src, meta.sum});
        // CHECK: checksum-extern-unsupported.p4([[#@LINE+1]]): [--Werror=unsupported] error: ck.get(): Checksum is not supported on this target
        meta.sum = ck.get();
    }
    table t { key = { hdr.eth.dst: exact; } actions = { sum; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
