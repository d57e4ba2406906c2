// REQUIRES: p4include, pna-backend
// A value set of a negative size is refused at its declaration, with or
// without the P4Runtime files, not written with a negative "max_size".
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %not %qzm-pna -o %t/out.json --p4runtime-files %t/p4info.txtpb %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct H { eth_t eth; }
struct M { }

parser P(packet_in pkt, out H hdr, inout M m, in pna_main_parser_input_metadata_t istd) {
// CHECK: value-set-negative-size.p4([[#@LINE+1]]): [--Werror=invalid] error: @size should be a positive integer for declaration P.vs
    value_set<bit<16>>(-1) vs;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) { vs: accept; default: accept; }
    }
}

control C(inout H hdr, inout M m, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { }
}

control D(packet_out pkt, inout H hdr, in M m, in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(P(), C(), D()) main;
