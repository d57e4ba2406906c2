// Group-based policy enforcement at a VXLAN tunnel endpoint. The group
// policy extension of VXLAN carries, in the tunnel header, the policy
// group of the endpoint that sent the frame and whether a policy was
// already applied on the way. Frames from the host are classified into
// their source group by VLAN and source MAC, encapsulated and sent with the
// group in the header, the policy still unapplied; frames from the
// network are checked here, where the destination's group is known from
// the inner destination address. The contract between the two groups
// allows, denies or allows and copies the frame to the security monitor;
// the contract's rules are ordered and match the inner protocol and a
// range of ports. Frames already checked on the way pass.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> VXLAN_PORT = 4789;

const bit<16> GROUP_UNKNOWN = 0;

const MirrorSlotId_t MONITOR_SLOT = (MirrorSlotId_t) 0;
const MirrorSessionId_t MONITOR_SESSION = (MirrorSessionId_t) 11;

typedef bit<16> Group_t;

enum bit<8> Contract_t {
    ALLOW        = 0,
    DENY         = 1,
    ALLOW_MIRROR = 2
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
    bit<8>  tos;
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

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

// VXLAN with the group policy extension.
header vxlan_gbp_t {
    bit<1>  gbp;
    bit<3>  reserved0;
    bit<1>  vniValid;
    bit<4>  reserved1;
    bit<1>  dontLearn;
    bit<2>  reserved2;
    bit<1>  policyApplied;
    bit<3>  reserved3;
    Group_t group;
    bit<24> vni;
    bit<8>  reserved4;
}

// The frame inside the tunnel, or the host's frame before it goes in.
struct frame_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    l4_ports_t l4;
}

struct headers_t {
    ethernet_t  outer_eth;
    ipv4_t      outer_ip;
    udp_t       outer_udp;
    vxlan_gbp_t vxlan;
    frame_t     inner;
}

struct metadata_t {
    bool    fromNet;
    Group_t srcGroup;
    Group_t dstGroup;
    bit<24> vni;
    Contract_t verdict;
}

// The tenant frame: Ethernet, an optional VLAN tag, IPv4 and its ports.
parser FrameParser(packet_in pkt, out frame_t f) {
    state start {
        pkt.extract(f.ethernet);
        transition select(f.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(f.vlan);
        transition select(f.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(f.ipv4);
        transition select(f.ipv4.ihl, f.ipv4.fragOffset, f.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_l4;
            (5, 0, PROTO_UDP): parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(f.l4);
        transition accept;
    }
}

parser GbpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    FrameParser() frame;

    state start {
        // A tunnel packet is told apart by its headers, not by its port.
        transition select(pkt.lookahead<ethernet_t>().etherType) {
            ETHERTYPE_IPV4: maybe_tunnel;
            default: host_frame;
        }
    }
    state maybe_tunnel {
        // Ethernet (14 bytes), IPv4 without options, then the UDP ports.
        bit<304> peek = pkt.lookahead<bit<304>>();
        transition select(peek[187:184], peek[119:112], peek[15:0]) {
            (5, PROTO_UDP, VXLAN_PORT): tunnel;
            default: host_frame;
        }
    }
    state tunnel {
        pkt.extract(hdr.outer_eth);
        pkt.extract(hdr.outer_ip);
        pkt.extract(hdr.outer_udp);
        pkt.extract(hdr.vxlan);
        meta.fromNet = true;
        meta.vni = hdr.vxlan.vni;
        frame.apply(pkt, hdr.inner);
        transition accept;
    }
    state host_frame {
        frame.apply(pkt, hdr.inner);
        transition accept;
    }
}

control GbpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<16>>(4096, PNA_CounterType_t.PACKETS) denied_by_group;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) contract_hits;

    // --- From the host: the source group and the tunnel ------------------
    action host_group(Group_t group, bit<24> vni) {
        meta.srcGroup = group;
        meta.vni = vni;
    }
    table host_groups {
        key = {
            hdr.inner.vlan.vid        : exact @name("vid");
            hdr.inner.ethernet.srcAddr : exact @name("smac");
        }
        actions = { host_group; NoAction; }
        const default_action = NoAction();
        size = 8192;
    }

    action encap(bit<32> local, bit<32> remote, bit<48> localMac,
                 bit<48> routerMac, PortId_t uplink) {
        hdr.outer_eth.setValid();
        hdr.outer_eth = { routerMac, localMac, ETHERTYPE_IPV4 };
        hdr.outer_ip.setValid();
        hdr.outer_ip = { 4, 5, 0, 20 + 8 + 8 + 14 + hdr.inner.ipv4.totalLen
                                  + (hdr.inner.vlan.isValid() ? 16w4 : 16w0),
                         0, 0b010, 0, 64, PROTO_UDP, 0, local, remote };
        hdr.outer_udp.setValid();
        hdr.outer_udp.srcPort = 0xc000 | (bit<16>)hdr.inner.ethernet.srcAddr[13:0];
        hdr.outer_udp.dstPort = VXLAN_PORT;
        hdr.outer_udp.length = hdr.outer_ip.totalLen - 20;
        hdr.outer_udp.checksum = 0;
        hdr.vxlan.setValid();
        hdr.vxlan = { 1, 0, 1, 0, 0, 0, 0, 0, meta.srcGroup, meta.vni, 0 };
        send_to_port(uplink);
    }
    table remote_endpoints {
        key = {
            meta.vni                   : exact @name("vni");
            hdr.inner.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { encap; NoAction; }
        const default_action = NoAction();
        size = 16384;
    }

    // --- From the network: the destination group and the contract ---------
    action dest_group(Group_t group, PortId_t port) {
        meta.dstGroup = group;
        send_to_port(port);
    }
    table local_endpoints {
        key = {
            meta.vni                : exact @name("vni");
            hdr.inner.ipv4.dstAddr  : lpm @name("dst");
        }
        actions = { dest_group; NoAction; }
        const default_action = NoAction();
        size = 16384;
    }

    action contract(Contract_t verdict) {
        contract_hits.count();
        meta.verdict = verdict;
        hdr.vxlan.policyApplied = verdict == Contract_t.DENY ? 1w0 : 1w1;
    }
    table contracts {
        key = {
            meta.srcGroup          : ternary @name("src_group");
            meta.dstGroup          : ternary @name("dst_group");
            hdr.inner.ipv4.protocol : ternary @name("proto");
            hdr.inner.l4.dstPort   : range @name("dport");
        }
        actions = { contract; }
        // Without a contract two groups do not talk.
        default_action = contract(Contract_t.DENY);
        pna_direct_counter = contract_hits;
        size = 4096;
    }

    action decap() {
        hdr.outer_eth.setInvalid();
        hdr.outer_ip.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.vxlan.setInvalid();
    }

    apply {
        if (!meta.fromNet) {
            host_groups.apply();
            remote_endpoints.apply();
            return;
        }
        meta.srcGroup = hdr.vxlan.gbp == 1 ? hdr.vxlan.group : GROUP_UNKNOWN;
        if (!local_endpoints.apply().hit) {
            drop_packet();
            return;
        }
        if (hdr.vxlan.gbp == 0 || hdr.vxlan.policyApplied == 0) {
            contracts.apply();
            if (hdr.vxlan.policyApplied == 0) {
                denied_by_group.count(meta.srcGroup);
                drop_packet();
                return;
            }
            if (meta.verdict == Contract_t.ALLOW_MIRROR) {
                mirror_packet(MONITOR_SLOT, MONITOR_SESSION);
            }
        }
        decap();
    }
}

control GbpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Only a header this pipeline made gets a sum here.
        ck.clear();
        ck.add({hdr.outer_ip.version, hdr.outer_ip.ihl, hdr.outer_ip.tos,
                hdr.outer_ip.totalLen, hdr.outer_ip.identification,
                hdr.outer_ip.flags, hdr.outer_ip.fragOffset, hdr.outer_ip.ttl,
                hdr.outer_ip.protocol, hdr.outer_ip.srcAddr,
                hdr.outer_ip.dstAddr});
        hdr.outer_ip.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_ip);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(GbpParser(), GbpControl(), GbpDeparser()) main;
