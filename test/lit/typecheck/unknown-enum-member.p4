// REQUIRES: p4include
// A misspelt member of an enum or of error is reported once, at the member:
// the constructor, call or declaration that takes it says nothing more
// (it would only complain about the enum type itself).
// RUN: %not %qzm-pna %s 2>&1 | FileCheck --implicit-check-not="Type(" --implicit-check-not="does not match" %s
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> idx; }
enum Colour { Red, Green }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
// CHECK: unknown-enum-member.p4([[#@LINE+1]]): [--Werror=type-error] error: error.BadType: Invalid enum tag
        verify(hdr.eth.type != 0, error.BadType);
        transition accept;
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
// CHECK: unknown-enum-member.p4([[#@LINE+1]]): [--Werror=type-error] error: PNA_CounterType_t.PACKET: Invalid enum tag
    Counter<bit<32>, bit<32>>(1024, PNA_CounterType_t.PACKET) cnt;
// CHECK: unknown-enum-member.p4([[#@LINE+1]]): [--Werror=type-error] error: PNA_HashAlgorithm_t.CRC61: Invalid enum tag
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC61) h;
    apply {
        cnt.count(meta.idx);
        hdr.eth.type = h.get_hash(hdr.eth.src);
// CHECK: unknown-enum-member.p4([[#@LINE+1]]): [--Werror=type-error] error: Colour.Blue: Invalid enum tag
        Colour c = Colour.Blue;
        if (c == Colour.Red) { hdr.eth.type = 1; }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
