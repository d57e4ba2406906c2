// An SRv6 End.DT4 endpoint (RFC 8986) on the PNA NIC. A packet whose IPv6
// destination is one of the node's End.DT4 SIDs, carrying IPv4 (next header
// 4) either directly or after a segment routing header with no segment left,
// is decapsulated: the IPv6 header and the SRH go, and the inner IPv4 packet
// is looked up in the VRF that the SID names, its TTL lowered and its
// checksum made anew. A SID hit whose SRH still has segments left, or whose
// payload is not IPv4, is an error for End.DT4 and is dropped (counted per
// SID). Other IPv6 traffic goes to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_IPV4 = 4;
const bit<8>  NH_ROUTING = 43;
const bit<8>  ROUTING_SRH = 4;

#define MAX_SEGMENTS 4
typedef bit<12> Vrf_t;
typedef bit<16> SidIndex_t;

const PortId_t HOST_PORT = (PortId_t) 32w0;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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
    bit<128> sid;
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

struct headers_t {
    ethernet_t              ethernet;
    ipv6_t                  ipv6;
    srh_t                   srh;
    segment_t[MAX_SEGMENTS] segments;
    ipv4_t                  ipv4;
}

struct metadata_t {
    bit<8>     payload_type;
    bit<8>     segments_to_skip;
    Vrf_t      vrf;
    SidIndex_t sid_index;
}

error {
    SrhTooLong
}

parser Dt4Parser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.payload_type = hdr.ipv6.nextHdr;
        transition select(hdr.ipv6.nextHdr) {
            NH_ROUTING: parse_routing;
            NH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_routing {
        bit<24> head = pkt.lookahead<bit<24>>();
        transition select(head[7:0]) {
            ROUTING_SRH: parse_srh;
            default: accept;
        }
    }
    state parse_srh {
        pkt.extract(hdr.srh);
        verify(hdr.srh.hdrExtLen <= 2 * MAX_SEGMENTS && hdr.srh.hdrExtLen[0:0] == 0,
               error.SrhTooLong);
        meta.payload_type = hdr.srh.nextHdr;
        meta.segments_to_skip = hdr.srh.hdrExtLen >> 1;
        transition select(meta.segments_to_skip) {
            0: after_srh;
            default: parse_segment;
        }
    }
    state parse_segment {
        pkt.extract(hdr.segments.next);
        meta.segments_to_skip = meta.segments_to_skip - 1;
        transition select(meta.segments_to_skip) {
            0: after_srh;
            default: parse_segment;
        }
    }
    state after_srh {
        transition select(hdr.srh.nextHdr) {
            NH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

// Forwarding of the decapsulated packet in its VRF.
control VrfForward(inout headers_t hdr, in Vrf_t vrf) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) route_use;

    action next_hop(bit<48> dmac, bit<48> smac, PortId_t port) {
        route_use.count();
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }
    action unreachable() {
        route_use.count();
        drop_packet();
    }
    table vrf_routes {
        key = {
            vrf              : exact @name("vrf");
            hdr.ipv4.dstAddr : lpm @name("dst");
        }
        actions = { next_hop; unreachable; }
        default_action = unreachable();
        pna_direct_counter = route_use;
        size = 65536;
    }

    apply {
        if (hdr.ipv4.ttl <= 1) {
            // The host answers with ICMP time exceeded.
            send_to_port(HOST_PORT);
        } else {
            vrf_routes.apply();
        }
    }
}

control Dt4Control(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, SidIndex_t>(1024, PNA_CounterType_t.PACKETS) sid_errors;
    VrfForward() forward;

    action end_dt4(Vrf_t vrf, SidIndex_t index) {
        meta.vrf = vrf;
        meta.sid_index = index;
    }
    table local_sids {
        key = { hdr.ipv6.dstAddr : lpm @name("sid"); }
        actions = { end_dt4; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    action decapsulate() {
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
        hdr.ipv6.setInvalid();
        hdr.srh.setInvalid();
        hdr.segments[0].setInvalid();
        hdr.segments[1].setInvalid();
        hdr.segments[2].setInvalid();
        hdr.segments[3].setInvalid();
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.ipv6.isValid()) {
            return;
        }
        if (!local_sids.apply().hit) {
            return;
        }
        if (meta.payload_type != NH_IPV4 || !hdr.ipv4.isValid() ||
            (hdr.srh.isValid() && hdr.srh.segmentsLeft != 0)) {
            sid_errors.count(meta.sid_index);
            drop_packet();
            return;
        }
        decapsulate();
        forward.apply(hdr, meta.vrf);
    }
}

control Dt4Deparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.srh);
        pkt.emit(hdr.segments);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(Dt4Parser(), Dt4Control(), Dt4Deparser()) main;
