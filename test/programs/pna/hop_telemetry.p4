// A telemetry transit node that appends a per-hop record (node id, ports, timestamp, queue class) to a UDP-carried hop-record stack.
#include <core.p4>
#include <pna.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_IPV6 = 0x86dd;
const bit<16> TELEMETRY_PORT = 5555;
const bit<8>  MAX_HOPS = 6;

typedef bit<32> node_id_t;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}
header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> checksum; }
header tele_shim_t { bit<8> version; bit<8> hopCount; bit<8> maxHops; bit<8> flags; }
header hop_t {
    node_id_t nodeId;
    bit<16>   ingressPort;
    bit<16>   egressPort;
    bit<32>   tsLow;
    bit<8>    cos;
    bit<24>   rsvd;
}

struct headers_t {
    ethernet_t          eth;
    ip_t                ip;
    udp_t               udp;
    tele_shim_t         shim;
    hop_t[6]            hops;  // MAX_HOPS
}

struct meta_t {
    node_id_t nodeId;
    bool      full;
    PortId_t  outPort;
}

parser IpVersion(packet_in pkt, out ip_t ip, out bit<8> proto) {
    state start {
        proto = 0;
        transition select(pkt.lookahead<bit<4>>()) {
            4: v4;
            6: v6;
        }
    }
    state v4 { pkt.extract(ip.v4); proto = ip.v4.protocol; transition accept; }
    state v6 { pkt.extract(ip.v6); proto = ip.v6.nextHdr; transition accept; }
}

parser TeleParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    IpVersion() ipv;
    bit<8> proto;
    bit<8> remaining;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: ip;
            ETH_IPV6: ip;
            default: accept;
        }
    }
    state ip {
        ipv.apply(pkt, hdr.ip, proto);
        transition select(proto) {
            17: udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            TELEMETRY_PORT: shim;
            default: accept;
        }
    }
    state shim {
        pkt.extract(hdr.shim);
        remaining = hdr.shim.hopCount;
        transition select(remaining) {
            0: accept;
            default: hop;
        }
    }
    state hop {
        pkt.extract(hdr.hops.next);
        remaining = remaining - 1;
        transition select(remaining) {
            0: accept;
            default: hop;
        }
    }
}

control TeleControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    action set_node(node_id_t id) { meta.nodeId = id; }
    table node_config {
        key = { }
        actions = { set_node; }
        default_action = set_node(0);
    }

    action route(PortId_t port) { meta.outPort = port; send_to_port(port); }
    table routes_v4 {
        key = { hdr.ip.v4.dstAddr : lpm @name("dst"); }
        actions = { route; }
        default_action = route((PortId_t) 0);
    }
    table routes_v6 {
        key = { hdr.ip.v6.dstAddr : lpm @name("dst"); }
        actions = { route; }
        default_action = route((PortId_t) 0);
    }

    action append_hop() {
        hdr.hops.push_front(1);
        hdr.hops[0].setValid();
        hdr.hops[0].nodeId = meta.nodeId;
        hdr.hops[0].ingressPort = (bit<16>) (bit<32>) istd.input_port;
        hdr.hops[0].egressPort = (bit<16>) (bit<32>) meta.outPort;
        hdr.hops[0].tsLow = (bit<32>) (bit<64>) istd.timestamp;
        hdr.hops[0].cos = (bit<8>) ostd.class_of_service;
        hdr.hops[0].rsvd = 0;
        hdr.shim.hopCount = hdr.shim.hopCount + 1;
        hdr.udp.len = hdr.udp.len + 16;
        hdr.udp.checksum = 0;
    }

    apply {
        node_config.apply();
        if (hdr.ip.v4.isValid()) {
            routes_v4.apply();
            hdr.ip.v4.ttl = hdr.ip.v4.ttl - 1;
        } else if (hdr.ip.v6.isValid()) {
            routes_v6.apply();
            hdr.ip.v6.hopLimit = hdr.ip.v6.hopLimit - 1;
        }
        if (hdr.shim.isValid()) {
            meta.full = hdr.shim.hopCount >= hdr.shim.maxHops || hdr.shim.hopCount >= MAX_HOPS;
            if (!meta.full) {
                append_hop();
                if (hdr.ip.v4.isValid()) {
                    hdr.ip.v4.totalLen = hdr.ip.v4.totalLen + 16;
                } else {
                    hdr.ip.v6.payloadLen = hdr.ip.v6.payloadLen + 16;
                }
            } else {
                hdr.shim.flags = hdr.shim.flags | 0x80;
            }
        }
    }
}

control TeleDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.diffserv, hdr.ip.v4.totalLen,
                hdr.ip.v4.identification, hdr.ip.v4.flags, hdr.ip.v4.fragOffset,
                hdr.ip.v4.ttl, hdr.ip.v4.protocol, hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr});
        hdr.ip.v4.hdrChecksum = ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.shim);
        pkt.emit(hdr.hops);
    }
}

PNA_NIC(TeleParser(), TeleControl(), TeleDeparser()) main;
