// A link-aggregation distributor on a NIC with several uplinks bundled in
// LACP groups. Frames the host sends are spread over the live member
// links of their group: an action selector picks the member from a hash of
// the flow (addresses and ports for IP, the MAC addresses otherwise), so a
// flow stays on one link and the controller weights links by the members
// it installs. Frames from the uplinks go to the host. On the slow-protocol
// side, LACPDUs are trapped to the host's LACP daemon (counted per port);
// marker PDUs are answered by the NIC itself, a marker response on the link
// the marker came in on, which is what lets the far end flush a flow that
// moves between links.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_SLOW = 0x8809;
const bit<48> SLOW_PROTOCOLS_MAC = 0x0180c2000002;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const PortId_t LACP_VPORT = (PortId_t)32w0x101;
const bit<32> UPLINKS = 8;

enum bit<8> SlowSubtype_t {
    LACP   = 1,
    MARKER = 2
}

enum bit<8> MarkerTlv_t {
    INFORMATION = 1,
    RESPONSE    = 2
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header slow_t {
    SlowSubtype_t subtype;
    bit<8>        version;
}

// A marker PDU's information (or response) TLV.
header marker_t {
    MarkerTlv_t tlvType;
    bit<8>      tlvLength;
    bit<16>     requesterPort;
    bit<48>     requesterSystem;
    bit<32>     requesterTransaction;
    bit<16>     pad;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    slow_t     slow;
    marker_t   marker;
    ip_t       ip;
    ports_t    ports;
}

struct flow_t {
    bit<32> src;
    bit<32> dst;
    bit<8>  proto;
    bit<16> srcPort;
    bit<16> dstPort;
}

struct metadata_t {
    flow_t  flow;
    bit<12> vlan;
    bit<8>  lagGroup;
}

// IPv6 addresses take part folded to 32 bits, so that both versions hash
// the same fields.
bit<32> fold(in bit<128> a) {
    return a[127:96] ^ a[95:64] ^ a[63:32] ^ a[31:0];
}

parser LagParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_SLOW: parse_slow;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vlan = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_slow {
        pkt.extract(hdr.slow);
        transition select(hdr.slow.subtype) {
            SlowSubtype_t.MARKER: parse_marker;
            default: accept;
        }
    }
    state parse_marker {
        pkt.extract(hdr.marker);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        meta.flow = { hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr, hdr.ip.v4.protocol, 0, 0 };
        transition select(hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.flow = { fold(hdr.ip.v6.srcAddr), fold(hdr.ip.v6.dstAddr), hdr.ip.v6.nextHdr, 0, 0 };
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.flow.srcPort = hdr.ports.srcPort;
        meta.flow.dstPort = hdr.ports.dstPort;
        transition accept;
    }
}

control LagControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) lag_members;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) mac_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) member_tx;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) lacp_rx;

    action to_host() {
        send_to_port(HOST_VPORT);
    }

    // The group a host port's VLAN is bundled onto.
    action group(bit<8> lag) {
        meta.lagGroup = lag;
    }
    table lag_of {
        key = {
            istd.input_port : exact @name("port");
            meta.vlan       : exact @name("vlan");
        }
        actions = { group; @defaultonly NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    action member(PortId_t uplink) {
        send_to_port(uplink);
    }
    action no_member() {
        drop_packet();
    }
    table distribute {
        key = {
            meta.lagGroup      : exact @name("lag");
            meta.flow.src      : selector;
            meta.flow.dst      : selector;
            meta.flow.proto    : selector;
            meta.flow.srcPort  : selector;
            meta.flow.dstPort  : selector;
        }
        actions = { member; }
        pna_implementation = lag_members;
        pna_direct_counter = member_tx;
        size = 256;
    }

    action trap() {
        send_to_port(LACP_VPORT);
    }
    action marker_response() {
        hdr.marker.tlvType = MarkerTlv_t.RESPONSE;
        send_to_port(istd.input_port);
    }
    action ignore() {
        drop_packet();
    }
    // Slow protocols by subtype, counted per port: only the slow-protocols
    // group address counts.
    table slow_protocols {
        key = {
            istd.input_port       : exact @name("port");
            hdr.slow.subtype      : exact @name("subtype");
            hdr.marker.isValid()  : exact @name("marker");
        }
        actions = { trap; marker_response; @defaultonly ignore; }
        const default_action = ignore();
        pna_direct_counter = lacp_rx;
        size = 64;
    }

    apply {
        bool fromUplink = (bit<32>)istd.input_port < UPLINKS;
        if (hdr.slow.isValid()) {
            if (fromUplink && hdr.ethernet.dstAddr == SLOW_PROTOCOLS_MAC) {
                slow_protocols.apply();
            } else {
                to_host();
            }
            return;
        }
        if (fromUplink) {
            to_host();
            return;
        }
        if (!hdr.ip.isValid()) {
            // Not IP: the MAC addresses stand for the flow.
            meta.flow.src = mac_hash.get_hash({hdr.ethernet.srcAddr});
            meta.flow.dst = mac_hash.get_hash({hdr.ethernet.dstAddr});
        }
        if (lag_of.apply().hit) {
            // A group without a live member drops: the selector's tables
            // cannot have a default action of their own.
            if (!distribute.apply().hit) {
                no_member();
            }
        } else {
            to_host();
        }
    }
}

control LagDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.slow);
        pkt.emit(hdr.marker);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(LagParser(), LagControl(), LagDeparser()) main;
