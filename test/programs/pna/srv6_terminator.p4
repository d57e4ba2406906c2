// An SRv6 tunnel terminator on the PNA NIC: up to two VLAN tags are parsed
// in a loop on the last tag's type, then an outer IPv6 header with its
// segment routing header and segment list (a header stack); the inner packet
// is IPv4 or IPv6 (a header union). A packet to one of our segment ids
// either moves on to its next segment or is decapsulated and routed on its
// inner address, leaving towards the host with a VLAN tag pushed.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<8>  PROTO_IPV4 = 4;
const bit<8>  PROTO_ROUTING = 43;
const bit<8>  PROTO_IPV6 = 41;
const bit<8>  ROUTING_SRV6 = 4;
const bit<8>  MAX_SEGMENTS = 4;

// What the parser refuses on top of the core errors.
error {
    NotSegmentRouting,
    TooManySegments,
    BadSegmentsLeft,
    BadInnerVersion,
    InnerOptions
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

header_union inner_ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t   ethernet;
    vlan_t[2]    vlan;
    ipv6_t       outer;
    srh_t        srh;
    segment_t[4] segments;
    inner_ip_t   inner;
}

struct metadata_t {
    bit<8>   segmentsToParse;
    // Where a packet in transit goes next.
    bit<128> nextSid;
}

parser TermParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_IPV6: parse_outer;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV6: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        transition select(hdr.outer.nextHdr) {
            PROTO_ROUTING: parse_srh;
            default: accept;
        }
    }
    state parse_srh {
        pkt.extract(hdr.srh);
        verify(hdr.srh.routingType == ROUTING_SRV6, error.NotSegmentRouting);
        verify(hdr.srh.lastEntry < MAX_SEGMENTS, error.TooManySegments);
        // The next segment is read by index: it must be in the list.
        verify(hdr.srh.segmentsLeft <= hdr.srh.lastEntry, error.BadSegmentsLeft);
        meta.segmentsToParse = hdr.srh.lastEntry + 1;
        transition parse_segment;
    }
    state parse_segment {
        pkt.extract(hdr.segments.next);
        meta.segmentsToParse = meta.segmentsToParse - 1;
        transition select(meta.segmentsToParse) {
            0: parse_inner;
            default: parse_segment;
        }
    }
    state parse_inner {
        transition select(hdr.srh.nextHdr) {
            PROTO_IPV4: parse_inner_v4;
            PROTO_IPV6: parse_inner_v6;
            default: accept;
        }
    }
    state parse_inner_v4 {
        pkt.extract(hdr.inner.v4);
        verify(hdr.inner.v4.version == 4, error.BadInnerVersion);
        verify(hdr.inner.v4.ihl == 5, error.InnerOptions);
        transition accept;
    }
    state parse_inner_v6 {
        pkt.extract(hdr.inner.v6);
        verify(hdr.inner.v6.version == 6, error.BadInnerVersion);
        transition accept;
    }
}

control TermControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    action drop() {
        drop_packet();
    }
    // SRv6 End: still in transit, the next segment becomes the destination.
    action end_segment() {
        hdr.srh.segmentsLeft = hdr.srh.segmentsLeft - 1;
        hdr.outer.hopLimit = hdr.outer.hopLimit - 1;
        hdr.outer.dstAddr = hdr.segments[hdr.srh.segmentsLeft].sid;
        meta.nextSid = hdr.outer.dstAddr;
    }
    // SRv6 End.DT: the outer headers and any VLAN tags go; the inner packet
    // is routed below.
    action decapsulate() {
        hdr.outer.setInvalid();
        hdr.srh.setInvalid();
        hdr.segments.pop_front(4);
        hdr.vlan.pop_front(2);
    }
    table local_sids {
        key = {
            hdr.outer.dstAddr     : exact @name("sid");
            hdr.srh.segmentsLeft  : exact @name("segments_left");
        }
        actions = { end_segment; decapsulate; drop; }
        const default_action = drop();
        size = 256;
    }

    action route_v4(bit<48> dmac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
        hdr.inner.v4.ttl = hdr.inner.v4.ttl - 1;
        send_to_port(port);
    }
    action route_v6(bit<48> dmac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.etherType = ETHERTYPE_IPV6;
        hdr.inner.v6.hopLimit = hdr.inner.v6.hopLimit - 1;
        send_to_port(port);
    }
    action route_outer(bit<48> dmac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
    }
    table outer_routes {
        key = { meta.nextSid : lpm @name("dst"); }
        actions = { route_outer; drop; }
        const default_action = drop();
        size = 4096;
    }
    table inner_v4_routes {
        key = { hdr.inner.v4.dstAddr : lpm @name("dst"); }
        actions = { route_v4; drop; }
        const default_action = drop();
        size = 4096;
    }
    table inner_v6_routes {
        key = { hdr.inner.v6.dstAddr : lpm @name("dst"); }
        actions = { route_v6; drop; }
        const default_action = drop();
        size = 4096;
    }

    // The host sees the tenant's VLAN: a tag goes in front of the packet.
    action tag(bit<12> vid, bit<3> pcp) {
        hdr.vlan.push_front(1);
        hdr.vlan[0].setValid();
        hdr.vlan[0].pcp = pcp;
        hdr.vlan[0].dei = 0;
        hdr.vlan[0].vid = vid;
        hdr.vlan[0].etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_VLAN;
    }
    table host_vlan {
        key = { istd.input_port : exact @name("port"); }
        actions = { tag; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    apply {
        if (istd.parser_error != error.NoError || !hdr.srh.isValid() ||
            hdr.outer.hopLimit <= 1) {
            drop();
            return;
        }
        switch (local_sids.apply().action_run) {
            end_segment: {
                outer_routes.apply();
            }
            decapsulate: {
                if (hdr.inner.v4.isValid()) {
                    inner_v4_routes.apply();
                } else if (hdr.inner.v6.isValid()) {
                    inner_v6_routes.apply();
                } else {
                    drop();
                }
                host_vlan.apply();
            }
        }
    }
}

control TermDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.srh);
        pkt.emit(hdr.segments);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(TermParser(), TermControl(), TermDeparser()) main;
