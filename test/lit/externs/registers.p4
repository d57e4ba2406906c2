// REQUIRES: p4include, pna-backend
// Registers: a read and a write are assignments from and to a cell, the
// register operand [array, index]; the array with its size and element
// width.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2> %t/err.txt
// RUN: sed -e 's/"filename" : "[^"]*"/"filename" : ""/' -e 's/"program" : "[^"]*"/"program" : ""/' %t/out.json > %t/norm.json
// RUN: diff %S/Inputs/registers.json %t/norm.json
// RUN: test ! -s %t/err.txt
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<32> idx; bit<16> value; int<8> signed_value; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<32>>(1024) r;
    Register<int<8>, bit<32>>(16) s;
    action rw() {
        meta.value = r.read(meta.idx);
        r.write(meta.idx, meta.value + 1);
        s.write(meta.idx, meta.signed_value);
    }
    table t { key = { hdr.eth.dst: exact; } actions = { rw; } }
    apply { t.apply(); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
