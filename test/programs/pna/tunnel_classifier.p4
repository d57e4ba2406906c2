// A traffic classifier for a tunnel-heavy edge on the PNA NIC. The outer and
// the inner packet are parsed by two instances of one IP sub-parser (told
// apart by a constructor argument); between them sits one of several
// tunnels, found from the UDP port (a value set the controller fills, plus
// well-known ports, ranges and masks on a tuple of protocol and port) or
// from GRE, whose flags are peeked at before the header is extracted. The
// tunnel kind is a serializable enum that keys the policy table and drives
// a switch in the control.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_TEB  = 0x6558;
const bit<8>  PROTO_GRE = 47;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_TCP = 6;
const bit<16> PORT_VXLAN  = 4789;
const bit<16> PORT_GENEVE = 6081;
const bit<16> PORT_GTPU   = 2152;

error {
    GreVersion,
    GtpVersion,
    InnerTooDeep
}

enum bit<8> tunnel_kind_t {
    NONE   = 0,
    VXLAN  = 1,
    GENEVE = 2,
    GTPU   = 3,
    GRE    = 4,
    OTHER  = 0x80
}

enum bit<2> l3_kind_t {
    NONE = 0,
    V4   = 1,
    V6   = 2
}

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

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header udp_rest_t {
    bit<16> length;
    bit<16> checksum;
}

header vxlan_t {
    bit<8>  flags;
    bit<24> reserved;
    bit<24> vni;
    bit<8>  reserved2;
}

header gre_t {
    bit<1>  checksumPresent;
    bit<1>  routingPresent;
    bit<1>  keyPresent;
    bit<1>  seqPresent;
    bit<9>  reserved;
    bit<3>  version;
    bit<16> protocol;
}

header gre_key_t {
    bit<32> key;
}

header gtpu_t {
    bit<3>  version;
    bit<1>  pt;
    bit<1>  reserved;
    bit<1>  e;
    bit<1>  s;
    bit<1>  pn;
    bit<8>  msgType;
    bit<16> length;
    bit<32> teid;
}

// One level of IP headers; the outer and the inner level share the type.
struct ip_level_t {
    ipv4_t     v4;
    ipv6_t     v6;
    l4_ports_t ports;
    udp_rest_t udp;
}

struct headers_t {
    ethernet_t ethernet;
    ip_level_t outer;
    vxlan_t    vxlan;
    gre_t      gre;
    gre_key_t  greKey;
    gtpu_t     gtpu;
    ethernet_t innerEthernet;
    ip_level_t inner;
}

// What a level's parse found.
struct level_info_t {
    l3_kind_t l3;
    bit<8>    proto;
    bit<16>   dstPort;
}

struct metadata_t {
    level_info_t  outer;
    level_info_t  inner;
    tunnel_kind_t tunnel;
    bit<32>       tunnelId;
    bit<8>        depth;
    bit<16>       innerType;
    bit<8>        trafficClass;
}

// The tunnel a UDP destination port stands for, when it is a well-known one.
tunnel_kind_t udp_tunnel(in bit<16> port) {
    if (port == PORT_VXLAN) {
        return tunnel_kind_t.VXLAN;
    } else if (port == PORT_GENEVE) {
        return tunnel_kind_t.GENEVE;
    } else if (port == PORT_GTPU) {
        return tunnel_kind_t.GTPU;
    }
    return tunnel_kind_t.NONE;
}

// Records what a level holds; the parser states call it, so it has no
// branches of its own.
void note_l3(inout level_info_t info, in l3_kind_t l3, in bit<8> proto) {
    info.l3 = l3;
    info.proto = proto;
}

// Parses one level of IPv4 or IPv6 and its L4 ports.
parser IpLevel(packet_in pkt, out ip_level_t ip, out level_info_t info,
               in bit<16> etherType)(bit<8> level) {
    state start {
        info.l3 = l3_kind_t.NONE;
        info.proto = 0;
        info.dstPort = 0;
        transition select(etherType) {
            ETHERTYPE_IPV4: parse_v4;
            ETHERTYPE_IPV6: parse_v6;
            default: accept;
        }
    }
    state parse_v4 {
        pkt.extract(ip.v4);
        note_l3(info, l3_kind_t.V4, ip.v4.protocol);
        // Fragments after the first carry no ports.
        transition select(ip.v4.ihl, ip.v4.fragOffset) {
            (5, 0): parse_l4;
            default: accept;
        }
    }
    state parse_v6 {
        pkt.extract(ip.v6);
        note_l3(info, l3_kind_t.V6, ip.v6.nextHdr);
        transition parse_l4;
    }
    state parse_l4 {
        transition select(info.proto) {
            PROTO_UDP: parse_ports;
            PROTO_TCP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(ip.ports);
        info.dstPort = ip.ports.dstPort;
        transition select(info.proto) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        // The inner level never holds a tunnel of its own.
        verify(level == 1 || (ip.ports.dstPort != PORT_VXLAN &&
                              ip.ports.dstPort != PORT_GENEVE),
               error.InnerTooDeep);
        pkt.extract(ip.udp);
        transition accept;
    }
}

parser EdgeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    IpLevel(1) outerLevel;
    IpLevel(2) innerLevel;
    // Ports of the tunnels the controller adds (VXLAN-GPE, private ones).
    value_set<bit<16>>(4) extra_vxlan_ports;

    state start {
        meta.tunnel = tunnel_kind_t.NONE;
        meta.tunnelId = 0;
        meta.depth = 1;
        pkt.extract(hdr.ethernet);
        outerLevel.apply(pkt, hdr.outer, meta.outer, hdr.ethernet.etherType);
        transition select(meta.outer.proto, meta.outer.dstPort) {
            (PROTO_UDP, PORT_VXLAN): parse_vxlan;
            (PROTO_UDP, PORT_GENEVE): mark_other;
            (PROTO_UDP, PORT_GTPU): parse_gtpu;
            // Private tunnel ports of ours: 0xbe00 to 0xbeff.
            (PROTO_UDP, 0xbe00 &&& 0xff00): mark_other;
            (PROTO_UDP, 48000 .. 48015): mark_other;
            (PROTO_GRE, _): peek_gre;
            (PROTO_UDP, _): check_extra;
            default: accept;
        }
    }
    state check_extra {
        transition select(meta.outer.dstPort) {
            extra_vxlan_ports: parse_vxlan;
            default: accept;
        }
    }
    state mark_other {
        // The control tells GENEVE from the private tunnels by the port.
        meta.tunnel = tunnel_kind_t.OTHER;
        transition accept;
    }
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        meta.tunnel = tunnel_kind_t.VXLAN;
        meta.tunnelId = (bit<32>)hdr.vxlan.vni;
        transition parse_inner_ethernet;
    }
    state peek_gre {
        // The flags and version decide what follows the fixed part.
        bit<16> flags = pkt.lookahead<bit<16>>();
        transition select(flags[15:12], flags[2:0]) {
            (4w0b0000, 3w0): parse_gre;
            (4w0b0010, 3w0): parse_gre;
            // Routing and checksummed GRE are left to the host.
            (_, 3w0): accept;
            default: gre_bad_version;
        }
    }
    state gre_bad_version {
        verify(false, error.GreVersion);
        transition accept;
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        meta.tunnel = tunnel_kind_t.GRE;
        transition select(hdr.gre.keyPresent) {
            1: parse_gre_key;
            default: after_gre;
        }
    }
    state parse_gre_key {
        pkt.extract(hdr.greKey);
        meta.tunnelId = hdr.greKey.key;
        transition after_gre;
    }
    state after_gre {
        transition select(hdr.gre.protocol) {
            ETHERTYPE_TEB: parse_inner_ethernet;
            ETHERTYPE_IPV4: parse_inner_ip_direct;
            ETHERTYPE_IPV6: parse_inner_ip_direct;
            default: accept;
        }
    }
    state parse_gtpu {
        pkt.extract(hdr.gtpu);
        verify(hdr.gtpu.version == 1, error.GtpVersion);
        meta.tunnel = tunnel_kind_t.GTPU;
        meta.tunnelId = hdr.gtpu.teid;
        // A G-PDU without options carries an IP packet right away.
        transition select(hdr.gtpu.msgType, hdr.gtpu.e ++ hdr.gtpu.s ++ hdr.gtpu.pn) {
            (0xff, 0): parse_gtpu_ip;
            default: accept;
        }
    }
    state parse_gtpu_ip {
        bit<4> version = pkt.lookahead<bit<4>>();
        meta.innerType = version == 6 ? ETHERTYPE_IPV6 : ETHERTYPE_IPV4;
        transition parse_inner_ip;
    }
    state parse_inner_ip_direct {
        meta.innerType = hdr.gre.protocol;
        transition parse_inner_ip;
    }
    state parse_inner_ethernet {
        pkt.extract(hdr.innerEthernet);
        meta.innerType = hdr.innerEthernet.etherType;
        transition parse_inner_ip;
    }
    state parse_inner_ip {
        meta.depth = 2;
        innerLevel.apply(pkt, hdr.inner, meta.inner, meta.innerType);
        transition accept;
    }
}

control EdgeControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    action set_class(bit<8> tc, PortId_t port) {
        meta.trafficClass = tc;
        send_to_port(port);
    }
    action to_inspection(PortId_t port) {
        meta.trafficClass = 0xff;
        send_to_port(port);
    }
    table tunnel_policy {
        key = {
            meta.tunnel       : exact @name("tunnel");
            meta.tunnelId     : ternary @name("tunnel_id");
            meta.inner.l3     : exact @name("inner_l3");
            meta.inner.proto  : ternary @name("inner_proto");
        }
        actions = { set_class; to_inspection; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }
    table plain_policy {
        key = {
            meta.outer.l3      : exact @name("l3");
            meta.outer.proto   : ternary @name("proto");
            meta.outer.dstPort : range @name("dst_port");
        }
        actions = { set_class; NoAction; }
        const default_action = NoAction();
        size = 512;
    }

    apply {
        if (meta.tunnel == tunnel_kind_t.OTHER &&
            udp_tunnel(meta.outer.dstPort) == tunnel_kind_t.GENEVE) {
            meta.tunnel = tunnel_kind_t.GENEVE;
        }
        if (istd.parser_error == error.GreVersion ||
            istd.parser_error == error.GtpVersion) {
            to_inspection((PortId_t)32w1);
            exit;
        }
        switch (meta.tunnel) {
            tunnel_kind_t.NONE: {
                plain_policy.apply();
            }
            tunnel_kind_t.VXLAN:
            tunnel_kind_t.GENEVE:
            tunnel_kind_t.GRE: {
                tunnel_policy.apply();
            }
            tunnel_kind_t.GTPU: {
                // Mobile traffic is classed by its inner packet only.
                if (meta.inner.l3 != l3_kind_t.NONE) {
                    tunnel_policy.apply();
                }
            }
            default: {
                to_inspection((PortId_t)32w2);
            }
        }
        if (meta.depth == 2 && hdr.inner.v4.isValid()) {
            hdr.inner.v4.diffserv = meta.trafficClass;
        }
    }
}

control EdgeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.greKey);
        pkt.emit(hdr.gtpu);
        pkt.emit(hdr.innerEthernet);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(EdgeParser(), EdgeControl(), EdgeDeparser()) main;
