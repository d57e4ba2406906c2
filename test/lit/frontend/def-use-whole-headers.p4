// REQUIRES: p4include, pna-backend
// A header read whole (a struct of headers passed to a sub-parser, the
// copy-out of a sub-parser's out header, a header assigned whole) reads its
// fields only when it is valid: one that is invalid, or may be, is no use of
// uninitialised fields. A header set valid and copied before its fields are
// written still is, and so is a field of one that may be invalid.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: %s
#include <core.p4>
#include <pna.p4>
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header tag_t { bit<16> vid; bit<16> type; }
header ip_t { bit<8> proto; bit<8> ttl; }
struct headers_t { eth_t eth; tag_t[2] tags; tag_t one; ip_t ip; ip_t copy; }
struct meta_t { bit<8> x; }
parser Whole(packet_in pkt, inout headers_t hdr) {
    state start { pkt.extract(hdr.ip); transition accept; }
}
parser Parts(packet_in pkt, out ip_t ip, in bit<16> type) {
    state start {
        transition select(type) {
            0x800: more;
            default: accept;
        }
    }
    state more { pkt.extract(ip); transition accept; }
}
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    Whole() whole;
    Parts() parts;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) {
            0x8100: tag;
            0x86dd: v6;
            default: v4;
        }
    }
    state tag {
        pkt.extract(hdr.tags.next);
        transition v6;
    }
    state v6 {
        whole.apply(pkt, hdr);
        transition accept;
    }
    state v4 {
        parts.apply(pkt, hdr.ip, hdr.eth.type);
        hdr.copy = hdr.ip;
        // CHECK-DAG: def-use-whole-headers.p4([[@LINE+2]]): [--Wwarn=uninitialized-use] warning: hdr.ip.ttl may be uninitialized
        // CHECK-DAG: def-use-whole-headers.p4([[@LINE+1]]): [--Wwarn=invalid-header] warning: accessing a field of a potentially invalid header hdr.ip
        meta.x = hdr.ip.ttl;
        hdr.one.setValid();
        // CHECK-DAG: def-use-whole-headers.p4([[@LINE+1]]): [--Wwarn=uninitialized-use] warning: hdr.one.vid may be uninitialized
        hdr.tags[1] = hdr.one;
        transition accept;
    }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t) (bit<32>) meta.x); }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}
PNA_NIC(P(), C(), D()) main;
