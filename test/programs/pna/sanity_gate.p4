// Ingress sanity gate in front of a host. Each check that a packet fails
// drops it and leaves at once: the checks stand one after the other, the
// way an operator's list of rules reads. A packet that passes them all is
// given a traffic class by a chain of conditional expressions nested in
// each other (the first rule that matches wins), then a port by a table.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header l4_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    l4_t       l4;
}

struct meta_t {
    bit<3> tclass;
    bit<8> reason;
}

parser GateParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_l4;
            PROTO_UDP: parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

control GateControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS) rejected;

    action reject(bit<8> reason) {
        meta.reason = reason;
        rejected.count(reason);
        drop_packet();
    }
    action send(PortId_t port) { send_to_port(port); }
    action drop() { drop_packet(); }
    table egress_port {
        key = { meta.tclass : exact @name("tclass"); }
        actions = { send; drop; }
        default_action = drop();
        size = 8;
    }

    apply {
        if (!hdr.ipv4.isValid()) { reject(1); exit; }
        if (hdr.ipv4.version != 4) { reject(2); exit; }
        if (hdr.ipv4.ihl < 5) { reject(3); exit; }
        if (hdr.ipv4.ttl == 0) { reject(4); exit; }
        if (hdr.ipv4.srcAddr == hdr.ipv4.dstAddr) { reject(5); exit; }
        if (hdr.ipv4.srcAddr[31:24] == 127 || hdr.ipv4.srcAddr[31:28] == 0xe) { reject(6); exit; }
        if (hdr.ipv4.fragOffset != 0 && hdr.ipv4.protocol != PROTO_ICMP) { reject(7); exit; }
        if (hdr.l4.isValid() && hdr.l4.dstPort == 0) { reject(8); exit; }
        if (hdr.eth.srcAddr == hdr.eth.dstAddr) { reject(9); exit; }
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;

        bit<6> d = hdr.ipv4.dscp;
        bit<16> port = hdr.l4.isValid() ? hdr.l4.dstPort : 16w0;
        meta.tclass = d == 46 ? 3w7 :
                      (d == 48 || d == 56 ? 3w6 :
                      (port == 53 ? 3w5 :
                      (port == 22 || port == 179 ? 3w4 :
                      (d[5:3] == 4 ? 3w3 :
                      (hdr.ipv4.protocol == PROTO_ICMP ? 3w2 :
                      (d[5:3] == 1 ? 3w0 : 3w1))))));
        egress_port.apply();
    }
}

control GateDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(GateParser(), GateControl(), GateDeparser()) main;
