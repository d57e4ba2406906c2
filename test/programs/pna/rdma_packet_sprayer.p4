// Per-packet spraying of RDMA traffic over the uplinks of a NIC, for a
// fabric whose receivers put RoCEv2 packets back in order themselves (an
// out-of-order capable transport), so that one large transfer uses every
// path instead of the one its 5-tuple hashes to. A destination prefix
// names its uplink group (first uplink and a mask of two or four members);
// RoCEv2 datagrams (UDP port 4791) to it go round robin over the group, a
// register keeping each group's turn, while all other traffic keeps to the
// uplink its flow hashes to, as ordinary ECMP does. Each uplink has its
// own next-hop MAC address.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> ROCEV2_PORT = 4791;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<4> Group_t;
typedef bit<3> Uplink_t;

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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct metadata_t {
    Group_t  group;
    Uplink_t first;
    bit<2>   mask;
    bool     routed;
    Uplink_t uplink;
}

parser SprayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control SprayControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<2>, Group_t>(16) turn;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flowHash;
    Counter<bit<32>, Uplink_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) sprayed;

    action via_group(Group_t group, Uplink_t first, bit<2> mask) {
        meta.routed = true;
        meta.group = group;
        meta.first = first;
        meta.mask = mask;
    }
    action unreachable() {
        meta.routed = false;
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { via_group; unreachable; }
        const default_action = unreachable();
        size = 1024;
    }

    action out_on(bit<48> nextMac, bit<48> ownMac) {
        hdr.ethernet.dstAddr = nextMac;
        hdr.ethernet.srcAddr = ownMac;
        send_to_port((PortId_t)(PortIdUint_t)meta.uplink);
    }
    action uplink_down() {
        drop_packet();
    }
    table uplinks {
        key = { meta.uplink : exact; }
        actions = { out_on; uplink_down; }
        const default_action = uplink_down();
        size = 8;
    }

    apply {
        if (istd.input_port != HOST_PORT) {
            send_to_port(HOST_PORT);
            return;
        }
        if (!hdr.ipv4.isValid()) {
            drop_packet();
            return;
        }
        routes.apply();
        if (!meta.routed) {
            drop_packet();
            return;
        }
        bit<2> member;
        if (hdr.ports.isValid() && hdr.ipv4.protocol == PROTO_UDP &&
            hdr.ports.dstPort == ROCEV2_PORT) {
            bit<2> t = turn.read(meta.group);
            member = t & meta.mask;
            turn.write(meta.group, t + 1);
        } else {
            bit<16> srcPort = hdr.ports.isValid() ? hdr.ports.srcPort : 0;
            bit<16> dstPort = hdr.ports.isValid() ? hdr.ports.dstPort : 0;
            bit<32> h = flowHash.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                            hdr.ipv4.protocol, srcPort, dstPort });
            member = h[1:0] & meta.mask;
        }
        meta.uplink = meta.first + (Uplink_t)member;
        sprayed.count(meta.uplink);
        uplinks.apply();
    }
}

control SprayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(SprayParser(), SprayControl(), SprayDeparser()) main;
