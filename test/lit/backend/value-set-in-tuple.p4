// REQUIRES: p4include, pna-backend
// A value set matches the whole select key on the NIC: as one element of a
// tuple label it is refused with a message that says so, once per use, and
// no pipeline is written. A value set over a whole tuple key is fine.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %not %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=error: %s
// RUN: test ! -e %t/out.json
// RUN: %qzm-pna -DWHOLE -o %t/whole.json %s 2> %t/err.txt
// RUN: test ! -s %t/err.txt
// RUN: FileCheck --check-prefix=WHOLE %s < %t/whole.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ip_t { bit<32> dst; bit<8> proto; }
struct headers_t { eth_t eth; ip_t ip; }
struct meta_t { bit<8> tag; }

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
#ifdef WHOLE
    value_set<tuple<bit<32>, bit<8>>>(4) mine;
#else
    value_set<bit<32>>(4) mine;
    value_set<bit<8>>(4) protos;
#endif
    state start {
        pkt.extract(hdr.eth);
        pkt.extract(hdr.ip);
        transition select(hdr.ip.dst, hdr.ip.proto) {
#ifdef WHOLE
            mine: tagged;
#else
// CHECK: value-set-in-tuple.p4([[@LINE+1]]): [--Werror=unsupported] error: mine: a value set must be the whole label of a select case on this target, not one element of a tuple
            (mine, 47): tagged;
// CHECK: value-set-in-tuple.p4([[@LINE+1]]): [--Werror=unsupported] error: protos: a value set must be the whole label of a select case on this target, not one element of a tuple
            (32w0x0a000001, protos): tagged;
#endif
            default: accept;
        }
    }
    state tagged {
        meta.tag = 1;
        transition accept;
    }
}
// WHOLE: "type" : "parse_vset"
// WHOLE-NEXT: "value" : "P.mine"

control C(inout headers_t hdr, inout meta_t meta,
          in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    apply {
        if (meta.tag == 1) {
            send_to_port((PortId_t)32w1);
        }
    }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.ip); }
}

PNA_NIC(P(), C(), D()) main;
