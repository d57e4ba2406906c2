// Segment-routing (IPv6) provider edge on a v1model switch, with VRFs.
// Packets addressed to one of the router's local segment ids run that
// segment's behaviour: End (advance to the next segment), End.X (advance
// and send to a fixed neighbour) or End.DT4 (drop the IPv6 header and its
// routing header, then look the inner IPv4 packet up in the segment's
// VRF). IPv4 packets arriving on a customer port are looked up in the
// port's VRF; a remote prefix is wrapped into IPv6 with a routing header of
// up to two segments (the routing header holds four). Routes and segment
// next hops each pick their member by an action selector over the flow,
// whose hash also feeds the IPv6 flow label.
// Routes whose hop limit runs out are counted per reason.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_IPV4 = 4;
const bit<8>  NH_ROUTING = 43;
const bit<8>  ROUTING_SRH = 4;
#define MAX_SEGMENTS 4

typedef bit<128> ip6_t;
typedef bit<32>  ip4_t;
typedef bit<12>  vrf_t;

enum bit<8> DropReason {
    NONE        = 0,
    NO_ROUTE    = 1,
    HOP_LIMIT   = 2,
    LAST_SEGMENT = 3,
    BAD_SID     = 4
}

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header ipv6_h {
    bit<4>  version;
    bit<8>  traffic_class;
    bit<20> flow_label;
    bit<16> payload_len;
    bit<8>  next_hdr;
    bit<8>  hop_limit;
    ip6_t   src;
    ip6_t   dst;
}

header srh_h {
    bit<8>  next_hdr;
    bit<8>  hdr_ext_len;
    bit<8>  routing_type;
    bit<8>  segments_left;
    bit<8>  last_entry;
    bit<8>  flags;
    bit<16> tag;
}

header segment_h {
    ip6_t sid;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    ip4_t   src;
    ip4_t   dst;
}

header l4_ports_h {
    bit<16> sport;
    bit<16> dport;
}

struct headers_t {
    ethernet_h                ethernet;
    ipv6_h                    ipv6;
    srh_h                     srh;
    segment_h[MAX_SEGMENTS]   segments;
    ipv4_h                    ipv4;
    l4_ports_h                ports;
}

struct metadata_t {
    vrf_t      vrf;
    bit<16>    flow_hash;
    DropReason reason;
    bit<8>     segs_pushed;
    bool       decapped;
    bit<8>     l4_proto;
    ip6_t      next_sid;
}

parser SrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                inout standard_metadata_t sm) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_IPV6: parse_ipv6;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.next_hdr) {
            NH_ROUTING: parse_srh;
            NH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_srh {
        pkt.extract(hdr.srh);
        transition select(hdr.srh.routing_type, hdr.srh.last_entry) {
            (ROUTING_SRH, 0 .. MAX_SEGMENTS - 1): parse_segment;
            default: accept;
        }
    }
    state parse_segment {
        pkt.extract(hdr.segments.next);
        transition select((bit<8>)hdr.segments.lastIndex == hdr.srh.last_entry) {
            true: after_segments;
            false: parse_segment;
        }
    }
    state after_segments {
        transition select(hdr.srh.next_hdr) {
            NH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.l4_proto = hdr.ipv4.protocol;
        transition select(hdr.ipv4.protocol) {
            6: parse_ports;
            17: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control SrVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control SrIngress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t sm) {
    action_selector(HashAlgorithm.crc16, 1024, 16) nexthop_selector;
    action_selector(HashAlgorithm.crc32, 256, 16) sid_selector;
    counter<bit<8>>(8, CounterType.packets) drops;

    action drop(DropReason why) {
        meta.reason = why;
        mark_to_drop(sm);
    }

    // The active segment is the one segments_left points at; the stack holds
    // them last segment first, as on the wire.
    action advance() {
        hdr.srh.segments_left = hdr.srh.segments_left - 1;
        hdr.ipv6.dst = hdr.segments[(bit<2>)(hdr.srh.segments_left)].sid;
    }

    action end() {
        advance();
    }

    action end_x(bit<9> port, bit<48> nh_mac) {
        advance();
        sm.egress_spec = port;
        hdr.ethernet.dst = nh_mac;
    }

    action end_dt4(vrf_t vrf) {
        meta.vrf = vrf;
        meta.decapped = true;
        hdr.ipv6.setInvalid();
        hdr.srh.setInvalid();
        hdr.segments[0].setInvalid();
        hdr.segments[1].setInvalid();
        hdr.segments[2].setInvalid();
        hdr.segments[3].setInvalid();
        hdr.ethernet.ether_type = ETHERTYPE_IPV4;
    }

    table local_sids {
        key = {
            hdr.ipv6.dst: lpm;
            hdr.srh.isValid(): exact;
            hdr.srh.segments_left: range;
        }
        actions = { end; end_x; end_dt4; drop; @defaultonly NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    action set_vrf(vrf_t vrf) {
        meta.vrf = vrf;
    }

    table port_vrf {
        key = { sm.ingress_port: exact; }
        actions = { set_vrf; }
        default_action = set_vrf(0);
        size = 128;
    }

    action encap_two(ip6_t src, ip6_t sid0, ip6_t sid1) {
        hdr.ipv6.setValid();
        hdr.ipv6.version = 6;
        hdr.ipv6.traffic_class = hdr.ipv4.tos;
        hdr.ipv6.flow_label = (bit<20>)meta.flow_hash;
        hdr.ipv6.payload_len = hdr.ipv4.total_len + 8 + 32;
        hdr.ipv6.next_hdr = NH_ROUTING;
        hdr.ipv6.hop_limit = 64;
        hdr.ipv6.src = src;
        hdr.ipv6.dst = sid0;
        hdr.srh.setValid();
        hdr.srh = { NH_IPV4, 4, ROUTING_SRH, 1, 1, 0, 0 };
        hdr.segments[0].setValid();
        hdr.segments[0].sid = sid1;
        hdr.segments[1].setValid();
        hdr.segments[1].sid = sid0;
        meta.segs_pushed = 2;
        meta.next_sid = sid0;
        hdr.ethernet.ether_type = ETHERTYPE_IPV6;
    }

    action encap_one(ip6_t src, ip6_t sid) {
        hdr.ipv6.setValid();
        hdr.ipv6 = { 6, hdr.ipv4.tos, (bit<20>)meta.flow_hash, hdr.ipv4.total_len,
                     NH_IPV4, 64, src, sid };
        meta.segs_pushed = 1;
        meta.next_sid = sid;
        hdr.ethernet.ether_type = ETHERTYPE_IPV6;
    }

    action forward(bit<9> port, bit<48> smac, bit<48> dmac) {
        sm.egress_spec = port;
        hdr.ethernet.src = smac;
        hdr.ethernet.dst = dmac;
    }

    table vrf_routes {
        key = {
            meta.vrf: exact;
            hdr.ipv4.dst: lpm;
            hdr.ipv4.src: selector;
            hdr.ipv4.protocol: selector;
            hdr.ports.sport: selector;
            hdr.ports.dport: selector;
        }
        actions = { encap_one; encap_two; forward; drop; }
        default_action = drop(DropReason.NO_ROUTE);
        implementation = nexthop_selector;
        size = 16384;
    }

    table sid_nexthops {
        key = {
            hdr.ipv6.dst: lpm;
            hdr.ipv6.flow_label: selector;
        }
        actions = { forward; drop; }
        default_action = drop(DropReason.NO_ROUTE);
        implementation = sid_selector;
        size = 1024;
    }

    apply {
        hash(meta.flow_hash, HashAlgorithm.crc16, (bit<16>)0,
             { hdr.ipv4.src, hdr.ipv4.dst, meta.l4_proto, hdr.ports.sport, hdr.ports.dport },
             (bit<32>)65536);
        if (hdr.ipv6.isValid()) {
            switch (local_sids.apply().action_run) {
                end: {
                    if (hdr.ipv6.hop_limit <= 1) {
                        drop(DropReason.HOP_LIMIT);
                    } else {
                        hdr.ipv6.hop_limit = hdr.ipv6.hop_limit - 1;
                        sid_nexthops.apply();
                    }
                }
                end_dt4: {
                    vrf_routes.apply();
                }
                NoAction: {
                    sid_nexthops.apply();
                }
            }
        } else if (hdr.ipv4.isValid()) {
            port_vrf.apply();
            if (hdr.ipv4.ttl <= 1) {
                drop(DropReason.HOP_LIMIT);
            } else {
                hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
                vrf_routes.apply();
                if (meta.segs_pushed != 0) {
                    // The first segment decides the next hop of the new packet.
                    sid_nexthops.apply();
                }
            }
        }
        if (meta.reason != DropReason.NONE) {
            drops.count((bit<8>)meta.reason);
        }
    }
}

control SrEgress(inout headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t sm) {
    apply { }
}

control SrCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control SrDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.srh);
        pkt.emit(hdr.segments);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

V1Switch(SrParser(), SrVerify(), SrIngress(), SrEgress(), SrCompute(), SrDeparser()) main;
