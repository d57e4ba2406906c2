// Multicast-to-unicast conversion on a NIC that cannot replicate: for each
// IPv4 or IPv6 multicast group a host subscribed to, the controller installs
// the one unicast receiver behind this port, and the NIC rewrites the
// destination MAC and IP of the group's traffic to that receiver and counts
// it per group. Group membership is learnt by the control plane: IGMP
// reports and leaves, and MLD reports and done messages (behind the
// hop-by-hop router-alert header), go to the CPU; queries pass. One generic
// rewrite control serves both address families, instantiated once for
// 32-bit and once for 128-bit groups, each with its own group table and
// direct counter.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_IGMP   = 2;
const bit<8>  PROTO_UDP    = 17;
const bit<8>  PROTO_ICMPV6 = 58;
const bit<8>  IPV6_HOP_BY_HOP = 0;

const PortId_t CPU_PORT = (PortId_t) 0xfffffffd;

// IGMP message types (queries, 0x11, pass).
const bit<8> IGMP_V1_REPORT = 0x12;
const bit<8> IGMP_LEAVE     = 0x17;
const bit<8> IGMP_V3_REPORT = 0x22;

// MLD message types (ICMPv6; queries, 130, pass).
const bit<8> MLD_REPORT    = 131;
const bit<8> MLD_DONE      = 132;
const bit<8> MLD_V2_REPORT = 143;

enum bit<2> family_t {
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

// The router-alert option IGMP carries.
header ipv4_option_t {
    bit<32> option;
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

// Hop-by-hop header of eight bytes, as MLD sends it.
header ipv6_hbh_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<48> options;
}

header igmp_t {
    bit<8>  msgType;
    bit<8>  maxResp;
    bit<16> checksum;
    bit<32> group;
}

header icmpv6_t {
    bit<8>  msgType;
    bit<8>  code;
    bit<16> checksum;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    ipv4_option_t ipv4_option;
    ipv6_t        ipv6;
    ipv6_hbh_t    hbh;
    igmp_t        igmp;
    icmpv6_t      icmpv6;
    udp_t         udp;
}

// What the destination MAC says about a frame.
struct mac_kind_t {
    bool     multicast;
    family_t family;    // from the well-known multicast prefixes
    bit<23>  low;       // the low group bits the MAC carries
}

struct metadata_t {
    family_t family;
    bool     membership;
    bool     rewritten;
    bit<16>  ipChecksumDelta;
}

mac_kind_t mac_kind(in bit<48> mac) {
    mac_kind_t k;
    k.multicast = mac[40:40] == 1;
    k.low = mac[22:0];
    if (mac[47:24] == 0x01005e && mac[23:23] == 0) {
        k.family = family_t.V4;
    } else if (mac[47:32] == 0x3333) {
        k.family = family_t.V6;
    } else {
        k.family = family_t.NONE;
    }
    return k;
}

// One's-complement helpers for updating a checksum in place.
bit<16> fold16(in bit<32> sum) {
    bit<32> s = (sum & 0xffff) + (sum >> 16);
    s = (s & 0xffff) + (s >> 16);
    return s[15:0];
}

bit<16> sum128(in bit<128> a) {
    bit<32> s = (bit<32>) a[127:112] + (bit<32>) a[111:96] + (bit<32>) a[95:80]
              + (bit<32>) a[79:64] + (bit<32>) a[63:48] + (bit<32>) a[47:32]
              + (bit<32>) a[31:16] + (bit<32>) a[15:0];
    return fold16(s);
}

// The checksum after one address of the summed data changed.
bit<16> checksum_swap(in bit<16> checksum, in bit<128> before, in bit<128> after) {
    return ~fold16((bit<32>) ~checksum + (bit<32>) ~sum128(before)
                   + (bit<32>) sum128(after));
}

parser McastParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (6, PROTO_IGMP): parse_ipv4_option;
            (5, PROTO_IGMP): parse_igmp;
            (5, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv4_option {
        pkt.extract(hdr.ipv4_option);
        transition parse_igmp;
    }
    state parse_igmp {
        pkt.extract(hdr.igmp);
        transition select(hdr.igmp.msgType) {
            IGMP_V1_REPORT &&& 0xfb: membership;    // v1 and v2 (0x16) reports
            IGMP_LEAVE: membership;
            IGMP_V3_REPORT: membership;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            IPV6_HOP_BY_HOP: parse_hbh;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_hbh {
        pkt.extract(hdr.hbh);
        transition select(hdr.hbh.hdrExtLen, hdr.hbh.nextHdr) {
            (0, PROTO_ICMPV6): parse_icmpv6;
            default: accept;
        }
    }
    state parse_icmpv6 {
        pkt.extract(hdr.icmpv6);
        transition select(hdr.icmpv6.msgType) {
            MLD_REPORT .. MLD_DONE: membership;
            MLD_V2_REPORT: membership;
            default: accept;
        }
    }
    state membership {
        meta.membership = true;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

// Rewrites a group's traffic to its one receiver. A is the address type of
// the family.
control GroupRewrite<A>(inout bit<48> dstMac, inout A dstAddr, out bool hit) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) per_group;

    action to_receiver(bit<48> mac, A addr, PortId_t port) {
        dstMac = mac;
        dstAddr = addr;
        send_to_port(port);
    }
    action no_receiver() {
        drop_packet();
    }

    table groups {
        key = { dstAddr : exact @name("group"); }
        actions = { to_receiver; no_receiver; }
        const default_action = no_receiver();
        pna_direct_counter = per_group;
        size = 1024;
    }

    apply {
        hit = groups.apply().hit;
    }
}

control McastControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    GroupRewrite<bit<32>>() v4_groups;
    GroupRewrite<bit<128>>() v6_groups;
    Counter<bit<32>, family_t>(4, PNA_CounterType_t.PACKETS) memberships;

    action punt() {
        send_to_port(CPU_PORT);
    }

    // Incremental update of the IPv4 header checksum for a new destination.
    action fix_ipv4_checksum(in bit<32> before) {
        bit<32> sum = (bit<32>) ~hdr.ipv4.hdrChecksum
                    + (bit<32>) ~before[31:16] + (bit<32>) ~before[15:0]
                    + (bit<32>) hdr.ipv4.dstAddr[31:16] + (bit<32>) hdr.ipv4.dstAddr[15:0];
        sum = (sum & 0xffff) + (sum >> 16);
        sum = (sum & 0xffff) + (sum >> 16);
        hdr.ipv4.hdrChecksum = ~sum[15:0];
    }

    apply {
        if (meta.membership) {
            family_t f = hdr.igmp.isValid() ? family_t.V4 : family_t.V6;
            memberships.count(f);
            punt();
            return;
        }
        mac_kind_t kind = mac_kind(hdr.ethernet.dstAddr);
        if (!kind.multicast) {
            return;    // unicast passes as it came
        }
        if (kind.family == family_t.V4 && hdr.ipv4.isValid()
            && hdr.ipv4.dstAddr[22:0] == kind.low) {
            bit<32> before = hdr.ipv4.dstAddr;
            v4_groups.apply(hdr.ethernet.dstAddr, hdr.ipv4.dstAddr, meta.rewritten);
            if (meta.rewritten) {
                fix_ipv4_checksum(before);
                hdr.ipv4.ttl = hdr.ipv4.ttl |-| 1;
                // No checksum (zero) stays none; a datagram with one has
                // it cleared rather than recomputed over the payload.
                if (hdr.udp.isValid()) {
                    hdr.udp.checksum = 0;
                }
            }
        } else if (kind.family == family_t.V6 && hdr.ipv6.isValid()
                   && hdr.ipv6.dstAddr[31:0] == hdr.ethernet.dstAddr[31:0]) {
            bit<128> before6 = hdr.ipv6.dstAddr;
            v6_groups.apply(hdr.ethernet.dstAddr, hdr.ipv6.dstAddr, meta.rewritten);
            if (meta.rewritten) {
                hdr.ipv6.hopLimit = hdr.ipv6.hopLimit |-| 1;
                if (hdr.udp.isValid()) {
                    // The pseudo-header holds the address: swap it in the sum.
                    hdr.udp.checksum = checksum_swap(hdr.udp.checksum, before6,
                                                     hdr.ipv6.dstAddr);
                }
            }
        } else {
            // A group MAC that does not match its IP: broken or spoofed.
            drop_packet();
        }
    }
}

control McastDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv4_option);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.hbh);
        pkt.emit(hdr.igmp);
        pkt.emit(hdr.icmpv6);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(McastParser(), McastControl(), McastDeparser()) main;
