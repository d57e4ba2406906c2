// A policy-based router on the PNA NIC. Two classifier stages, one control
// declared once and instantiated for the outer and the inner (tunnelled)
// addresses with their own stage number and default class, put each packet
// in a traffic class (a serializable enum used as a key and in a switch).
// The classifiers hold prioritised initial rules over masks and ranges;
// the policy table, with constant rules that win in their order, picks a
// route class, and routing goes through an action selector of next hops. A sub-parser handles the L4 headers of both layers, and a
// value set holds the GRE-like tunnel protocols the controller allows.
// Class credits are kept with saturating arithmetic, a signed TTL budget
// decides expiry, and the flow label is built by concatenation and shifts.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_IPIP = 4;
// Bits of the flow label the hash sees, worked out at compile time.
const bit<8>  LABEL_SHIFT = 4 + 4;
const bit<32> LABEL_MASK = (32w1 << 20) - 1;
const int<16> TTL_FLOOR = -8;

enum bit<8> TrafficClass_t {
    BEST_EFFORT = 0,
    BULK        = 1,
    INTERACTIVE = 2,
    VOICE       = 3,
    NETWORK     = 6
}

enum bit<4> RouteKind_t {
    DIRECT  = 1,
    VIA_GW  = 2,
    BLACKHOLE = 15
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct layer_t {
    ipv4_t     ip;
    l4_ports_t ports;
}

struct headers_t {
    ethernet_t ethernet;
    layer_t    outer;
    layer_t    inner;
}

struct class_result_t {
    TrafficClass_t tc;
    bit<8>         stage;
    bool           matched;
}

struct route_t {
    RouteKind_t kind;
    bit<16>     group;
    bit<32>     nextHop;
}

struct metadata_t {
    class_result_t outerClass;
    class_result_t innerClass;
    route_t        route;
    bit<32>        flowLabel;
    bit<16>        credit;
    int<16>        ttlBudget;
    bool           tunnelled;
}

// One of two values of any type, by a condition.
T pick<T>(in bool first, in T a, in T b) {
    return first ? a : b;
}

// The L4 ports of one layer, when its protocol has them.
parser L4Parser(packet_in pkt, in ipv4_t ip, out l4_ports_t ports) {
    state start {
        transition select(ip.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(ports);
        transition accept;
    }
}

parser PbrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    @brief("IP protocols carried as IP-in-IP tunnels")
    value_set<bit<8>>(4) tunnel_protos;
    L4Parser() outer_l4;
    L4Parser() inner_l4;

    state start {
        meta.tunnelled = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer.ip);
        verify(hdr.outer.ip.ihl == 5, error.HeaderTooShort);
        transition select(hdr.outer.ip.protocol) {
            PROTO_IPIP: parse_inner;
            tunnel_protos: parse_inner;
            default: parse_outer_l4;
        }
    }
    state parse_outer_l4 {
        outer_l4.apply(pkt, hdr.outer.ip, hdr.outer.ports);
        transition accept;
    }
    state parse_inner {
        meta.tunnelled = true;
        pkt.extract(hdr.inner.ip);
        inner_l4.apply(pkt, hdr.inner.ip, hdr.inner.ports);
        transition accept;
    }
}

// One classifier stage: the class of one layer's addresses and ports.
control Classifier(in layer_t layer, out class_result_t result)
                  (bit<8> stage_id, TrafficClass_t fallback) {
    action set_class(TrafficClass_t tc) {
        result.tc = tc;
        result.matched = true;
    }
    action unclassified() {
        result.tc = fallback;
        result.matched = false;
    }
    table classify {
        key = {
            layer.ip.dscp        : ternary @name("dscp");
            layer.ip.protocol    : ternary @name("proto");
            layer.ports.dstPort  : range @name("dport");
        }
        actions = { set_class; unclassified; }
        default_action = unclassified();
        entries = {
            // Routing protocols and network control outrank everything.
            priority = 40: (6w48 &&& 6w0x38, _, _) : set_class(TrafficClass_t.NETWORK);
            priority = 30: (6w46, PROTO_UDP, 16w16384 .. 16w32767) : set_class(TrafficClass_t.VOICE);
            priority = 20: (_, PROTO_TCP, 16w22 .. 16w23) : set_class(TrafficClass_t.INTERACTIVE);
            priority = 10: (_, PROTO_TCP, 16w0 .. 16w1023) : set_class(TrafficClass_t.BULK);
        }
        size = 64;
    }
    apply {
        result.stage = stage_id;
        if (layer.ip.isValid()) {
            classify.apply();
        } else {
            unclassified();
        }
    }
}

control PbrControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Classifier(8w1, TrafficClass_t.BEST_EFFORT) outer_stage;
    Classifier(8w2, TrafficClass_t.BULK) inner_stage;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 256, 16) nh_selector;
    Register<bit<16>, bit<8>>(8) class_credit;
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) class_packets;

    action route_direct(bit<16> group) {
        meta.route.kind = RouteKind_t.DIRECT;
        meta.route.group = group;
    }
    action route_via(bit<16> group, bit<32> gw) {
        meta.route.kind = RouteKind_t.VIA_GW;
        meta.route.group = group;
        meta.route.nextHop = gw;
    }
    action blackhole() {
        meta.route.kind = RouteKind_t.BLACKHOLE;
    }
    table policy {
        key = {
            meta.outerClass.tc    : exact @name("outer_class");
            meta.innerClass.tc    : ternary @name("inner_class");
            hdr.outer.ip.dstAddr  : ternary @name("dst");
        }
        actions = { route_direct; route_via; blackhole; }
        default_action = route_direct(16w0);
        const entries = {
            (TrafficClass_t.NETWORK, _, _) : route_direct(16w1);
            (TrafficClass_t.VOICE, _, 32w0x0a000000 &&& 32w0xff000000) : route_via(16w2, 32w0x0a0000fe);
            (TrafficClass_t.BULK, TrafficClass_t.VOICE &&& 8w0xff, _) : route_via(16w3, 32w0x0a0001fe);
            (TrafficClass_t.BULK, _, 32w0xc0a80000 &&& 32w0xffff0000) : blackhole();
        }
        size = 128;
    }

    action set_next_hop(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        send_to_port(port);
    }
    action unreachable() {
        meta.route.kind = RouteKind_t.BLACKHOLE;
    }
    table next_hop {
        key = {
            meta.route.group     : exact @name("group");
            meta.flowLabel       : selector;
            hdr.outer.ip.srcAddr : selector;
        }
        actions = { set_next_hop; unreachable; }
        pna_implementation = nh_selector;
        size = 1024;
    }

    apply {
        outer_stage.apply(hdr.outer, meta.outerClass);
        inner_stage.apply(hdr.inner, meta.innerClass);
        if (!hdr.outer.ip.isValid()) {
            drop_packet();
            exit;
        }

        // A 20-bit flow label: protocol and DSCP ahead of the ports' low bits.
        bit<32> label = (bit<32>)(hdr.outer.ip.protocol ++ hdr.outer.ip.dscp ++ hdr.outer.ip.ecn);
        label = (label << LABEL_SHIFT) | (bit<32>)hdr.outer.ports.srcPort[7:0];
        label = label ^ ((bit<32>)hdr.outer.ports.dstPort >> 4);
        meta.flowLabel = label & LABEL_MASK;

        // Hops left, signed, so that an already expired packet goes negative.
        meta.ttlBudget = (int<16>)(bit<16>)hdr.outer.ip.ttl - 16s1;
        if (meta.ttlBudget <= 0) {
            drop_packet();
            exit;
        }
        if (meta.ttlBudget < TTL_FLOOR + 10) {
            // Close to the end: keep it on the default class.
            meta.outerClass.tc = TrafficClass_t.BEST_EFFORT;
        }

        switch (policy.apply().action_run) {
            blackhole: {
                drop_packet();
                exit;
            }
            route_via: {
                hdr.outer.ip.ttl = hdr.outer.ip.ttl |-| 8w1;
            }
            default: {
                hdr.outer.ip.ttl = hdr.outer.ip.ttl - 1;
            }
        }

        switch (meta.outerClass.tc) {
            TrafficClass_t.VOICE:
            TrafficClass_t.NETWORK: {
                ostd.class_of_service = (ClassOfService_t)8w7;
            }
            TrafficClass_t.INTERACTIVE: {
                ostd.class_of_service = (ClassOfService_t)8w4;
            }
            default: {
                bit<8> tc = (bit<8>)meta.outerClass.tc;
                ostd.class_of_service = (ClassOfService_t)pick<bit<8>>(tc < 2, tc, 8w2);
            }
        }

        // Credits per class: spent by every packet, never wrapping below 0.
        bit<8> cls = (bit<8>)meta.outerClass.tc;
        bit<16> credit = class_credit.read(cls);
        credit = credit |-| (hdr.outer.ip.totalLen >> 6);
        if (meta.innerClass.matched) {
            credit = credit |+| 16w1;
        }
        class_credit.write(cls, credit);
        meta.credit = credit;
        class_packets.count(cls);

        next_hop.apply();
        if (meta.route.kind == RouteKind_t.BLACKHOLE) {
            drop_packet();
        }
    }
}

control PbrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Recomputed for every packet (the deparser runs no conditions);
        // written out only with a valid outer header.
        ck.clear();
        ck.add({hdr.outer.ip.version, hdr.outer.ip.ihl, hdr.outer.ip.dscp,
                hdr.outer.ip.ecn, hdr.outer.ip.totalLen,
                hdr.outer.ip.identification, hdr.outer.ip.flags,
                hdr.outer.ip.fragOffset, hdr.outer.ip.ttl,
                hdr.outer.ip.protocol, hdr.outer.ip.srcAddr,
                hdr.outer.ip.dstAddr});
        hdr.outer.ip.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer.ip);
        pkt.emit(hdr.outer.ports);
        pkt.emit(hdr.inner.ip);
        pkt.emit(hdr.inner.ports);
    }
}

PNA_NIC(PbrParser(), PbrControl(), PbrDeparser()) main;
