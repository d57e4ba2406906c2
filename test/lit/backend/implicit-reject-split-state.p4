// REQUIRES: p4include, pna-backend
// A state without a transition after a sub-parser call is split by the
// inlining into states with made names; the target's warning about the
// implicit reject still points at the state as written.
// RUN: rm -rf %t && mkdir -p %t
// RUN: %qzm-pna -o %t/out.json %s 2>&1 | FileCheck --implicit-check-not=warning: --implicit-check-not=error: %s
// RUN: test -s %t/out.json
#include <core.p4>
#include <pna.p4>

header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
header ip_t { bit<8> proto; bit<8> ttl; }
header l4_t { bit<16> sport; bit<16> dport; }
struct headers_t { eth_t eth; ip_t ip; l4_t l4; }
struct meta_t { }

parser L4(packet_in pkt, out l4_t l4, in bit<8> proto) {
    state start {
        transition select(proto) {
            17: parse_l4;
            default: accept;
        }
    }
    state parse_l4 { pkt.extract(l4); transition accept; }
}

parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    L4() sub;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.type) {
            0x0800: parse_ip;
            default: accept;
        }
    }
// CHECK-DAG: implicit-reject-split-state.p4([[#@LINE+3]]): [--Wwarn=parser-transition] warning: parse_ip: implicit transition to `reject'
// CHECK-DAG: implicit-reject-split-state.p4([[#@LINE+2]]): [--Wwarn=unsupported] warning: parse_ip: implicit transition to reject not supported on this target
// CHECK-DAG: {{^    state parse_ip {$}}
    state parse_ip {
        pkt.extract(hdr.ip);
        sub.apply(pkt, hdr.l4, hdr.ip.proto);
    }
}

control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    apply { send_to_port((PortId_t)1); }
}

control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); pkt.emit(hdr.ip); pkt.emit(hdr.l4); }
}

PNA_NIC(P(), C(), D()) main;
