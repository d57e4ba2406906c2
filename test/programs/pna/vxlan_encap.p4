// Tunnel encapsulation on the PNA NIC: IPv4 packets from the host whose
// destination has a tunnel entry leave wrapped in outer Ethernet, IPv4, UDP
// and VXLAN headers; VXLAN packets from the network are decapsulated.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> VXLAN_PORT = 4789;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header vxlan_t {
    bit<8>  flags;
    bit<24> reserved;
    bit<24> vni;
    bit<8>  reserved2;
}

struct headers_t {
    ethernet_t outer_ethernet;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    vxlan_t    vxlan;
    ethernet_t ethernet;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<24> vni;
}

parser TunnelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        transition select(is_net_port(istd.input_port)) {
            true: parse_outer_ethernet;
            false: parse_ethernet;
        }
    }
    state parse_outer_ethernet {
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.protocol) {
            PROTO_UDP: parse_outer_udp;
            default: accept;
        }
    }
    state parse_outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            VXLAN_PORT: parse_vxlan;
            default: accept;
        }
    }
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        transition parse_ethernet;
    }
    state parse_ethernet {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control TunnelControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    action drop() {
        drop_packet();
    }
    action encap(bit<48> outer_dmac, bit<48> outer_smac, bit<32> local_ip,
                 bit<32> remote_ip, bit<24> vni, PortId_t port) {
        hdr.outer_ethernet.setValid();
        hdr.outer_ethernet.dstAddr = outer_dmac;
        hdr.outer_ethernet.srcAddr = outer_smac;
        hdr.outer_ethernet.etherType = ETHERTYPE_IPV4;

        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4.version = 4;
        hdr.outer_ipv4.ihl = 5;
        hdr.outer_ipv4.diffserv = hdr.ipv4.diffserv;
        // outer IPv4 (20) + UDP (8) + VXLAN (8) + inner Ethernet (14)
        hdr.outer_ipv4.totalLen = hdr.ipv4.totalLen + 50;
        hdr.outer_ipv4.identification = 0;
        hdr.outer_ipv4.flags = 0;
        hdr.outer_ipv4.fragOffset = 0;
        hdr.outer_ipv4.ttl = 64;
        hdr.outer_ipv4.protocol = PROTO_UDP;
        hdr.outer_ipv4.hdrChecksum = 0;
        hdr.outer_ipv4.srcAddr = local_ip;
        hdr.outer_ipv4.dstAddr = remote_ip;

        hdr.outer_udp.setValid();
        hdr.outer_udp.srcPort = 49152;
        hdr.outer_udp.dstPort = VXLAN_PORT;
        hdr.outer_udp.length = hdr.ipv4.totalLen + 30;
        hdr.outer_udp.checksum = 0;

        hdr.vxlan.setValid();
        hdr.vxlan.flags = 0x08;
        hdr.vxlan.reserved = 0;
        hdr.vxlan.vni = vni;
        hdr.vxlan.reserved2 = 0;
        send_to_port(port);
    }
    action decap(PortId_t port) {
        hdr.outer_ethernet.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.vxlan.setInvalid();
        send_to_port(port);
    }
    table tunnel_encap {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { encap; drop; }
        const default_action = drop();
        size = 4096;
    }
    table tunnel_decap {
        key = {
            hdr.outer_ipv4.dstAddr : exact;
            hdr.vxlan.vni          : exact;
        }
        actions = { decap; drop; }
        const default_action = drop();
        size = 1024;
    }
    apply {
        if (hdr.vxlan.isValid()) {
            tunnel_decap.apply();
        } else if (hdr.ipv4.isValid()) {
            tunnel_encap.apply();
        } else {
            drop();
        }
    }
}

control TunnelDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        if (hdr.outer_ipv4.isValid()) {
            ck.clear();
            ck.add({ hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.diffserv,
                     hdr.outer_ipv4.totalLen, hdr.outer_ipv4.identification,
                     hdr.outer_ipv4.flags, hdr.outer_ipv4.fragOffset,
                     hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
                     hdr.outer_ipv4.srcAddr, hdr.outer_ipv4.dstAddr });
            hdr.outer_ipv4.hdrChecksum = ck.get();
        }
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(TunnelParser(), TunnelControl(), TunnelDeparser()) main;
