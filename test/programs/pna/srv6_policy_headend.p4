// An SRv6 policy head-end on the PNA NIC. Traffic the host sends is steered
// into a segment-routing policy chosen by its destination prefix and its
// colour (the DSCP class): an IPv6 packet gets a segment routing header
// inserted right after its own header (the first segment becomes its
// destination), an IPv4 packet is encapsulated in an outer IPv6 header with
// the segment routing header. A policy has one to four segments, written
// into the segment list (a header stack) by the policy's action. The outer
// flow label comes from a hash of the inner flow, so that the fabric can
// spread the policy's traffic. Packets from the network are not steered.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_IPV4 = 4;
const bit<8>  PROTO_ROUTING = 43;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  SRH_TYPE = 4;

typedef bit<128> sid_t;
typedef bit<16>  policy_t;

// The NIC numbers its network ports first; every higher port is a vport of
// the host.
const PortIdUint_t NET_PORTS = 4;

bool from_network(in PortId_t port) {
    return (PortIdUint_t) port < NET_PORTS;
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> totalLen;
    bit<16> id;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> src;
    bit<128> dst;
}

header srh_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<8>  routingType;
    bit<8>  segmentsLeft;
    bit<8>  lastEntry;
    bit<8>  flags;
    bit<16> tag;
}

header segment_t {
    sid_t sid;
}

header l4_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv6_t       outer;
    srh_t        srh;
    segment_t[4] segments;
    ipv4_t       ipv4;
    ipv6_t       ipv6;
    l4_t         l4;
}

struct metadata_t {
    bool      fromHost;
    bit<6>    dscp;
    bit<8>    proto;
    policy_t  policy;
    bit<3>    nsegs;
    bit<20>   flowHash;
    PortId_t  uplink;
}

parser HeadendParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.fromHost = !from_network(istd.input_port);
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.dscp = hdr.ipv4.dscp;
        meta.proto = hdr.ipv4.protocol;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_l4;
            (5, 0, PROTO_UDP): parse_l4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.dscp = hdr.ipv6.dscp;
        meta.proto = hdr.ipv6.nextHdr;
        transition select(hdr.ipv6.nextHdr) {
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

// The SRH length in 8-byte units beyond the first 8 bytes, and the index
// of the last segment, for a list of n segments.
void srh_sizes(in bit<3> n, out bit<8> extLen, out bit<8> lastEntry) {
    extLen = ((bit<8>) n) << 1;
    lastEntry = (bit<8>) n - 1;
}

control HeadendControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flowHasher;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) steeredV4;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) steeredV6;
    Counter<bit<32>, policy_t>(1024, PNA_CounterType_t.PACKETS) policyPackets;

    bit<128> srcAddr = 0;
    bit<128> dstAddr = 0;

    // Segment list in SRH order: the last segment of the path is entry 0.
    // All four entries are written; those beyond the policy's count are
    // dropped again before the packet leaves.
    action set_policy(policy_t id, bit<3> n, sid_t s0, sid_t s1, sid_t s2, sid_t s3,
                      PortId_t uplink) {
        meta.policy = id;
        meta.nsegs = n;
        meta.uplink = uplink;
        hdr.segments[0].setValid();
        hdr.segments[0].sid = s0;
        hdr.segments[1].setValid();
        hdr.segments[1].sid = s1;
        hdr.segments[2].setValid();
        hdr.segments[2].sid = s2;
        hdr.segments[3].setValid();
        hdr.segments[3].sid = s3;
    }
    action policy_v4(policy_t id, bit<3> n, sid_t s0, sid_t s1, sid_t s2, sid_t s3,
                     PortId_t uplink) {
        steeredV4.count();
        set_policy(id, n, s0, s1, s2, s3, uplink);
    }
    action no_policy_v4() {
        steeredV4.count();
        meta.policy = 0;
    }
    action policy_v6(policy_t id, bit<3> n, sid_t s0, sid_t s1, sid_t s2, sid_t s3,
                     PortId_t uplink) {
        steeredV6.count();
        set_policy(id, n, s0, s1, s2, s3, uplink);
    }
    action no_policy_v6() {
        steeredV6.count();
        meta.policy = 0;
    }

    table v4_policies {
        key = {
            hdr.ipv4.dst : lpm @name("dst");
            meta.dscp    : ternary @name("color");
        }
        actions = { policy_v4; no_policy_v4; }
        const default_action = no_policy_v4();
        pna_direct_counter = steeredV4;
        size = 4096;
    }
    table v6_policies {
        key = {
            hdr.ipv6.dst : lpm @name("dst");
            meta.dscp    : ternary @name("color");
        }
        actions = { policy_v6; no_policy_v6; }
        const default_action = no_policy_v6();
        pna_direct_counter = steeredV6;
        size = 4096;
    }

    action set_source(bit<128> src) {
        srcAddr = src;
    }
    table headend_source {
        key = { meta.policy : exact @name("policy"); }
        actions = { set_source; }
        default_action = set_source(0xfc000000000000000000000000000001);
        size = 1024;
    }

    // The first segment to visit is the last entry of the list.
    action first_segment() {
        bit<8> n = (bit<8>) meta.nsegs;
        if (n == 1) {
            dstAddr = hdr.segments[0].sid;
        } else if (n == 2) {
            dstAddr = hdr.segments[1].sid;
        } else if (n == 3) {
            dstAddr = hdr.segments[2].sid;
        } else {
            dstAddr = hdr.segments[3].sid;
        }
    }

    apply {
        if (!meta.fromHost) {
            return;
        }
        bool v4 = hdr.ipv4.isValid();
        if (v4) {
            switch (v4_policies.apply().action_run) {
                no_policy_v4: { return; }
                default: {}
            }
        } else if (hdr.ipv6.isValid()) {
            if (v6_policies.apply().miss) {
                return;
            }
        }
        if (meta.policy == 0) {
            return;
        }
        policyPackets.count(meta.policy);
        headend_source.apply();
        first_segment();
        if (meta.nsegs < 4) {
            hdr.segments[3].setInvalid();
            if (meta.nsegs < 3) {
                hdr.segments[2].setInvalid();
                if (meta.nsegs < 2) {
                    hdr.segments[1].setInvalid();
                }
            }
        }

        bit<8> extLen;
        bit<8> lastEntry;
        srh_sizes(meta.nsegs, extLen, lastEntry);
        bit<16> srhBytes = 8 + ((bit<16>) extLen << 3);

        meta.flowHash = (bit<20>) flowHasher.get_hash(
            { srcAddr, meta.proto, hdr.l4.srcPort, hdr.l4.dstPort, meta.policy });

        hdr.srh.setValid();
        hdr.srh.hdrExtLen = extLen;
        hdr.srh.routingType = SRH_TYPE;
        hdr.srh.segmentsLeft = lastEntry;
        hdr.srh.lastEntry = lastEntry;
        hdr.srh.flags = 0;
        hdr.srh.tag = meta.policy;

        hdr.outer.setValid();
        hdr.outer.version = 6;
        hdr.outer.dscp = meta.dscp;
        hdr.outer.ecn = 0;
        hdr.outer.flowLabel = meta.flowHash;
        hdr.outer.nextHdr = PROTO_ROUTING;
        hdr.outer.src = srcAddr;
        hdr.outer.dst = dstAddr;
        if (v4) {
            // Encapsulation: the whole IPv4 packet follows the SRH.
            hdr.srh.nextHdr = PROTO_IPV4;
            hdr.outer.payloadLen = srhBytes + hdr.ipv4.totalLen;
            hdr.outer.hopLimit = 64;
            hdr.ethernet.etherType = ETHERTYPE_IPV6;
        } else {
            // Insertion: the packet's own header becomes the outer one, and
            // its final destination goes into the segment list's entry 0.
            hdr.srh.nextHdr = hdr.ipv6.nextHdr;
            hdr.srh.segmentsLeft = lastEntry + 1;
            hdr.srh.lastEntry = lastEntry + 1;
            hdr.srh.hdrExtLen = extLen + 2;
            hdr.segments.push_front(1);
            hdr.segments[0].setValid();
            hdr.segments[0].sid = hdr.ipv6.dst;
            hdr.outer.src = hdr.ipv6.src;
            hdr.outer.dscp = hdr.ipv6.dscp;
            hdr.outer.ecn = hdr.ipv6.ecn;
            hdr.outer.payloadLen = hdr.ipv6.payloadLen + srhBytes + 16;
            hdr.outer.hopLimit = hdr.ipv6.hopLimit;
            hdr.ipv6.setInvalid();
        }
        send_to_port(meta.uplink);
    }
}

control HeadendDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.srh);
        pkt.emit(hdr.segments);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(HeadendParser(), HeadendControl(), HeadendDeparser()) main;
