// A segment-routing node over MPLS on the PNA NIC. The label space is cut
// into blocks: the reserved labels, a local block of adjacency segments, the
// global block of prefix (node) segments and a block of binding segments; a
// const table of masked label patterns sorts the top label into its block.
// A prefix segment of another node is swapped into the next hop's global
// block, or popped on the penultimate hop when the next hop asked for it; the
// node's own prefix segment and an adjacency segment are popped, and the node
// goes on with the next label (two segment steps, one after the other). A
// binding segment is replaced by the segment list of its policy. As a head
// end, the node steers IP packets into a policy by pushing its segment list.
// TTLs follow the uniform model: every label pushed takes the TTL of what it
// covers, and a pop hands the TTL down to the label or IP header below.
#include <core.p4>
#include <pna.p4>

#define LABEL_DEPTH 5

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_MPLS = 0x8847;

// The global block: 16384 + index, 8192 entries.
const bit<20> SRGB_BASE = 16384;

typedef bit<8> NextHopId_t;
// The next hop the controller sets up towards the host.
const NextHopId_t HOST_NEXTHOP = 0;

enum bit<8> SegmentKind {
    NONE      = 0,
    PREFIX    = 1,
    ADJACENCY = 2,
    BINDING   = 3,
    NULL_V4   = 4,
    NULL_V6   = 5,
    RESERVED  = 6
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header mpls_t {
    bit<20> label;
    bit<3>  tc;
    bit<1>  bos;
    bit<8>  ttl;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

struct headers_t {
    ethernet_t          ethernet;
    mpls_t[LABEL_DEPTH] labels;
    ipv4_t              ipv4;
    ipv6_t              ipv6;
}

struct metadata_t {
    SegmentKind kind;
    NextHopId_t nexthop;
    bool        forward;
    // The node consumed the top segment: the next one is for it too.
    bool        continue_with_next;
    bit<8>      popped_ttl;
}

parser SrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MPLS: parse_label;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    // A stack deeper than LABEL_DEPTH ends in StackOutOfBounds.
    state parse_label {
        pkt.extract(hdr.labels.next);
        transition select(hdr.labels.last.bos) {
            1w0: parse_label;
            1w1: parse_payload;
        }
    }
    state parse_payload {
        transition select(pkt.lookahead<bit<4>>()) {
            4w4: parse_ipv4;
            4w6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition accept;
    }
}

// Hands the TTL of a label just popped down to what is now on top: the next
// label, or the IP header once the stack is empty; the smaller one wins, so
// that a loop in either layer still ends.
void propagate_ttl(inout headers_t hdr, in bit<8> ttl) {
    if (hdr.labels[0].isValid()) {
        hdr.labels[0].ttl = ttl;
    } else if (hdr.ipv4.isValid()) {
        if (ttl < hdr.ipv4.ttl) {
            hdr.ipv4.ttl = ttl;
        }
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
    } else if (hdr.ipv6.isValid()) {
        if (ttl < hdr.ipv6.hopLimit) {
            hdr.ipv6.hopLimit = ttl;
        }
        hdr.ethernet.etherType = ETHERTYPE_IPV6;
    }
}

// One segment of the stack: classifies the top label and carries out what
// its block asks for.
control SegmentStep(inout headers_t hdr, inout metadata_t meta) {
    action sort(SegmentKind kind) {
        meta.kind = kind;
    }
    // Block boundaries fall on powers of two, so a masked match names each
    // block; the first matching entry wins, so the explicit nulls come
    // before the rest of the reserved range.
    table label_block {
        key = { hdr.labels[0].label : ternary @name("label"); }
        actions = { sort; }
        const default_action = sort(SegmentKind.NONE);
        const entries = {
            20w0 &&& 20w0xfffff : sort(SegmentKind.NULL_V4);
            20w2 &&& 20w0xfffff : sort(SegmentKind.NULL_V6);
            20w0 &&& 20w0xffff0 : sort(SegmentKind.RESERVED);
            20w0x03c00 &&& 20w0xffc00 : sort(SegmentKind.ADJACENCY);
            20w0x04000 &&& 20w0xfe000 : sort(SegmentKind.PREFIX);
            20w0x06000 &&& 20w0xff000 : sort(SegmentKind.BINDING);
        }
        size = 8;
    }

    action pop_segment() {
        meta.popped_ttl = hdr.labels[0].ttl - 1;
        hdr.labels.pop_front(1);
        propagate_ttl(hdr, meta.popped_ttl);
    }
    // Another node's segment: its index in the next hop's global block.
    action to_prefix(bit<20> next_srgb_base, NextHopId_t nexthop) {
        hdr.labels[0].label = next_srgb_base + (hdr.labels[0].label - SRGB_BASE);
        hdr.labels[0].ttl = hdr.labels[0].ttl - 1;
        meta.nexthop = nexthop;
        meta.forward = true;
    }
    action penultimate_pop(NextHopId_t nexthop) {
        pop_segment();
        meta.nexthop = nexthop;
        meta.forward = true;
    }
    action own_prefix() {
        pop_segment();
        meta.continue_with_next = true;
    }
    action unknown_segment() {
        meta.forward = false;
    }
    table prefix_segments {
        key = { hdr.labels[0].label[12:0] : exact @name("index"); }
        actions = { to_prefix; penultimate_pop; own_prefix; unknown_segment; }
        const default_action = unknown_segment();
        size = 8192;
    }

    action to_adjacency(NextHopId_t nexthop) {
        pop_segment();
        meta.nexthop = nexthop;
        meta.forward = true;
    }
    table adjacency_segments {
        key = { hdr.labels[0].label : exact @name("label"); }
        actions = { to_adjacency; unknown_segment; }
        const default_action = unknown_segment();
        size = 1024;
    }

    // The policy's list replaces the binding segment, its first segment on
    // top; the new labels take the binding label's TTL and class.
    action expand_binding(bit<20> first, bit<20> second, NextHopId_t nexthop) {
        bit<8> ttl = hdr.labels[0].ttl - 1;
        bit<3> tc = hdr.labels[0].tc;
        hdr.labels[0].label = second;
        hdr.labels[0].ttl = ttl;
        hdr.labels.push_front(1);
        hdr.labels[0].setValid();
        hdr.labels[0] = { first, tc, 1w0, ttl };
        meta.nexthop = nexthop;
        meta.forward = true;
    }
    table binding_segments {
        key = { hdr.labels[0].label : exact @name("label"); }
        actions = { expand_binding; unknown_segment; }
        const default_action = unknown_segment();
        size = 4096;
    }

    apply {
        meta.continue_with_next = false;
        if (!hdr.labels[0].isValid()) {
            return;
        }
        if (hdr.labels[0].ttl <= 1) {
            meta.forward = false;
            return;
        }
        label_block.apply();
        switch (meta.kind) {
            SegmentKind.PREFIX: { prefix_segments.apply(); }
            SegmentKind.ADJACENCY: { adjacency_segments.apply(); }
            SegmentKind.BINDING: {
                // The list adds a label: with a full stack the bottom one
                // would fall off.
                if (hdr.labels[LABEL_DEPTH - 1].isValid()) {
                    meta.forward = false;
                } else {
                    binding_segments.apply();
                }
            }
            SegmentKind.NULL_V4:
            SegmentKind.NULL_V6: {
                // An explicit null is only valid at the bottom.
                if (hdr.labels[0].bos == 1) {
                    pop_segment();
                    meta.continue_with_next = true;
                } else {
                    meta.forward = false;
                }
            }
            default: { meta.forward = false; }
        }
    }
}

control SrControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    SegmentStep() first_segment;
    SegmentStep() second_segment;

    // Head end: the IP packet enters a policy of two or three segments.
    action push_segments(bit<20> s1, bit<20> s2, bit<20> s3, bit<8> ttl, bit<3> tc) {
        hdr.labels.push_front(3);
        hdr.labels[0].setValid();
        hdr.labels[1].setValid();
        hdr.labels[2].setValid();
        hdr.labels[0] = { s1, tc, 1w0, ttl };
        hdr.labels[1] = { s2, tc, 1w0, ttl };
        hdr.labels[2] = { s3, tc, 1w1, ttl };
        hdr.ethernet.etherType = ETHERTYPE_MPLS;
    }
    action steer_v4(bit<20> s1, bit<20> s2, bit<20> s3, NextHopId_t nexthop) {
        push_segments(s1, s2, s3, hdr.ipv4.ttl - 1, hdr.ipv4.dscp[5:3]);
        meta.nexthop = nexthop;
        meta.forward = true;
    }
    action steer_v6(bit<20> s1, bit<20> s2, bit<20> s3, NextHopId_t nexthop) {
        push_segments(s1, s2, s3, hdr.ipv6.hopLimit - 1, hdr.ipv6.trafficClass[7:5]);
        meta.nexthop = nexthop;
        meta.forward = true;
    }
    action no_policy() {
        meta.forward = false;
    }
    table policies_v4 {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { steer_v4; no_policy; }
        const default_action = no_policy();
        size = 1024;
    }
    table policies_v6 {
        key = { hdr.ipv6.dstAddr : lpm @name("dst"); }
        actions = { steer_v6; no_policy; }
        const default_action = no_policy();
        size = 1024;
    }

    action rewrite(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        send_to_port(port);
    }
    action drop() {
        drop_packet();
    }
    table nexthops {
        key = { meta.nexthop : exact @name("nexthop"); }
        actions = { rewrite; drop; }
        const default_action = drop();
        size = 256;
    }

    apply {
        meta.forward = false;
        meta.kind = SegmentKind.NONE;
        if (istd.parser_error != error.NoError) {
            drop();
            exit;
        }
        if (hdr.labels[0].isValid()) {
            first_segment.apply(hdr, meta);
            if (meta.continue_with_next && hdr.labels[0].isValid()) {
                second_segment.apply(hdr, meta);
            }
            // The last segment was the node's own: the IP packet is for the
            // host. A third segment of its own is not followed (dropped).
            if (meta.continue_with_next && !hdr.labels[0].isValid()) {
                meta.nexthop = HOST_NEXTHOP;
                meta.forward = true;
            }
        } else if (hdr.ipv4.isValid() && hdr.ipv4.ttl > 1) {
            policies_v4.apply();
        } else if (hdr.ipv6.isValid() && hdr.ipv6.hopLimit > 1) {
            policies_v6.apply();
        }
        if (meta.forward) {
            nexthops.apply();
        } else {
            drop();
        }
    }
}

control SrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.labels);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(SrParser(), SrControl(), SrDeparser()) main;
