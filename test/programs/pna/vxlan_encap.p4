// Tunnel encapsulation on the PNA NIC: IPv4 packets whose destination has
// a tunnel entry leave wrapped in outer Ethernet, IPv4, UDP and VXLAN
// headers; VXLAN packets are decapsulated. Packets are told apart by what
// they carry (UDP to the VXLAN port), since the target's parser has no port
// test; the headers are named as they stand on the wire, so encapsulation
// moves the packet's own Ethernet and IPv4 headers inwards and
// decapsulation moves the inner ones out.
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
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    vxlan_t    vxlan;
    ethernet_t inner_ethernet;
    ipv4_t     inner_ipv4;
}

struct metadata_t {
    bit<24> vni;
}

parser TunnelParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            VXLAN_PORT: parse_vxlan;
            default: accept;
        }
    }
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        pkt.extract(hdr.inner_ethernet);
        transition select(hdr.inner_ethernet.etherType) {
            ETHERTYPE_IPV4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.inner_ipv4);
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
        hdr.inner_ethernet = hdr.ethernet;
        hdr.inner_ipv4 = hdr.ipv4;

        hdr.ethernet.dstAddr = outer_dmac;
        hdr.ethernet.srcAddr = outer_smac;
        hdr.ethernet.etherType = ETHERTYPE_IPV4;

        hdr.ipv4.version = 4;
        hdr.ipv4.ihl = 5;
        // outer IPv4 (20) + UDP (8) + VXLAN (8) + inner Ethernet (14)
        hdr.ipv4.totalLen = hdr.inner_ipv4.totalLen + 50;
        hdr.ipv4.identification = 0;
        hdr.ipv4.flags = 0;
        hdr.ipv4.fragOffset = 0;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.protocol = PROTO_UDP;
        hdr.ipv4.srcAddr = local_ip;
        hdr.ipv4.dstAddr = remote_ip;

        hdr.udp.setValid();
        hdr.udp.srcPort = 49152;
        hdr.udp.dstPort = VXLAN_PORT;
        hdr.udp.length = hdr.inner_ipv4.totalLen + 30;
        hdr.udp.checksum = 0;

        hdr.vxlan.setValid();
        hdr.vxlan.flags = 0x08;
        hdr.vxlan.reserved = 0;
        hdr.vxlan.vni = vni;
        hdr.vxlan.reserved2 = 0;
        send_to_port(port);
    }
    action decap(PortId_t port) {
        hdr.ethernet = hdr.inner_ethernet;
        hdr.ipv4 = hdr.inner_ipv4;
        hdr.udp.setInvalid();
        hdr.vxlan.setInvalid();
        hdr.inner_ethernet.setInvalid();
        hdr.inner_ipv4.setInvalid();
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
            hdr.ipv4.dstAddr : exact;
            hdr.vxlan.vni    : exact;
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
        // The target's deparser runs no conditions: the checksum is
        // recomputed for every packet, and only written out with a valid
        // IPv4 header. Its old value is left out of the sum.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.inner_ethernet);
        pkt.emit(hdr.inner_ipv4);
    }
}

PNA_NIC(TunnelParser(), TunnelControl(), TunnelDeparser()) main;
