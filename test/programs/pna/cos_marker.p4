// The QoS classifier and marker at the edge of a NIC that carries voice and
// video for its host. What the NIC knows of a frame before reading it counts
// first: a frame the parser could not read goes to the exception vport with
// the error in its class, one that comes back recirculated keeps the class
// it was given, and the input port's trust level decides whether the frame's
// own marking is believed. On a trusted port the DSCP, or the VLAN priority
// of a non-IP frame, picks the class through a fixed map with masks; on an
// untrusted port a rule table on the protocol, the UDP ports and the RTP
// payload type does. The class is written back into the DSCP (IPv4 and IPv6
// alike, each with its own remark table) and the VLAN priority, and is
// handed to the NIC's scheduler. Every real-time class keeps, in registers,
// when its last packet came and the gap before it; a gap that differs from
// the one before by more than the class's jitter budget is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const PortId_t EXCEPTION_VPORT = (PortId_t) 32w0xfff0;

// The budget, in timestamp units, by which a real-time class's gaps may
// vary before the packet counts as jittered.
const int<32> VOICE_JITTER_BUDGET = 32s2000000;
const int<32> VIDEO_JITTER_BUDGET = 32s8000000;

enum bit<3> TrafficClass_t {
    BEST_EFFORT = 0,
    BULK        = 1,
    CRITICAL    = 2,
    VIDEO       = 4,
    VOICE       = 5,
    NETWORK     = 6
}

error { BadIhl, NotRtp }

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
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header rtp_t {
    bit<2>  version;
    bit<1>  padding;
    bit<1>  extension;
    bit<4>  csrcCount;
    bit<1>  marker;
    bit<7>  payloadType;
    bit<16> sequence;
    bit<32> timestamp;
    bit<32> ssrc;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    udp_t      udp;
    rtp_t      rtp;
}

struct metadata_t {
    bit<8>         proto;
    bit<6>         dscp;
    bit<2>         trust;
    TrafficClass_t cls;
    bool           classified;
    int<32>        swing;
}

int<32> jitter_budget(in TrafficClass_t cls) {
    return cls == TrafficClass_t.VOICE ? VOICE_JITTER_BUDGET : VIDEO_JITTER_BUDGET;
}

parser MarkerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: vlan;
            ETHERTYPE_IPV4: ipv4;
            ETHERTYPE_IPV6: ipv6;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: ipv4;
            ETHERTYPE_IPV6: ipv6;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl >= 5, error.BadIhl);
        meta.proto = hdr.ipv4.protocol;
        meta.dscp = hdr.ipv4.dscp;
        // Only first fragments carry the UDP header.
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_UDP): udp;
            default: accept;
        }
    }
    state ipv6 {
        pkt.extract(hdr.ipv6);
        meta.proto = hdr.ipv6.nextHdr;
        meta.dscp = hdr.ipv6.dscp;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: udp;
            default: accept;
        }
    }
    // RTP lives on the dynamic ports; version 2 is the only one in use.
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            16384 .. 32767: rtp;
            default: accept;
        }
    }
    state rtp {
        verify(pkt.lookahead<bit<2>>() == 2, error.NotRtp);
        pkt.extract(hdr.rtp);
        transition accept;
    }
}

// Rewrites one DSCP from the class; each IP version has its own instance
// and so its own table.
control DscpRemark(inout bit<6> dscp, in TrafficClass_t cls, in bit<2> trust) {
    action set_dscp(bit<6> value) {
        dscp = value;
    }
    action keep() {}
    table remark {
        key = {
            cls   : exact @name("class");
            trust : ternary @name("trust");
        }
        actions = { set_dscp; keep; }
        const default_action = keep();
        const entries = {
            // A trusted marking of a real-time class is left as it is.
            (TrafficClass_t.VOICE, 2w2 &&& 2w2) : keep();
            (TrafficClass_t.VIDEO, 2w2 &&& 2w2) : keep();
            (TrafficClass_t.VOICE, _)           : set_dscp(46);
            (TrafficClass_t.VIDEO, _)           : set_dscp(34);
            (TrafficClass_t.CRITICAL, _)        : set_dscp(26);
            (TrafficClass_t.BULK, _)            : set_dscp(10);
            (TrafficClass_t.BEST_EFFORT, _)     : set_dscp(0);
        }
        size = 16;
    }
    apply {
        remark.apply();
    }
}

control MarkerControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<3>>(8) last_seen;
    Register<bit<32>, bit<3>>(8) last_gap;
    Counter<bit<32>, bit<3>>(8, PNA_CounterType_t.PACKETS) jittered;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) parse_failures;
    DscpRemark() remark4;
    DscpRemark() remark6;

    action set_trust(bit<2> level) {
        meta.trust = level;
    }
    table port_trust {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_trust; }
        const default_action = set_trust(0);
        size = 64;
    }

    action classify(TrafficClass_t cls) {
        meta.cls = cls;
        meta.classified = true;
    }
    action unclassified() {
        meta.classified = false;
    }

    // Trusted markings: the class selector with the common exceptions.
    table trusted_map {
        key = {
            hdr.vlan.isValid() : ternary @name("tagged");
            meta.dscp          : ternary @name("dscp");
            hdr.vlan.pcp       : ternary @name("pcp");
        }
        actions = { classify; unclassified; }
        const default_action = unclassified();
        entries = {
            priority = 100: (_, 46, _)                   : classify(TrafficClass_t.VOICE);
            priority = 90:  (_, 6w0x30 &&& 6w0x30, _)    : classify(TrafficClass_t.NETWORK);
            priority = 80:  (_, 6w0x20 &&& 6w0x38, _)    : classify(TrafficClass_t.VIDEO);
            priority = 70:  (_, 6w0x18 &&& 6w0x38, _)    : classify(TrafficClass_t.CRITICAL);
            priority = 60:  (false, 6w0x08 &&& 6w0x38, _) : classify(TrafficClass_t.BULK);
            // A tagged frame without a DSCP of its own is known by its PCP.
            priority = 50:  (true, 0, 5)                 : classify(TrafficClass_t.VOICE);
            priority = 45:  (true, 0, 4)                 : classify(TrafficClass_t.VIDEO);
            priority = 40:  (true, 0, 3w6 &&& 3w6)       : classify(TrafficClass_t.NETWORK);
        }
        size = 32;
    }

    // Untrusted ports: what the traffic is, not what it claims.
    table flow_rules {
        key = {
            meta.proto          : exact @name("proto");
            hdr.udp.dstPort     : range @name("dport");
            hdr.rtp.payloadType : range @name("rtp_pt");
        }
        actions = { classify; unclassified; }
        const default_action = classify(TrafficClass_t.BEST_EFFORT);
        const entries = {
            // Audio codecs have the static types below 24; the dynamic
            // ones are by convention video here.
            (PROTO_UDP, 16384 .. 32767, 0 .. 23)    : classify(TrafficClass_t.VOICE);
            (PROTO_UDP, 16384 .. 32767, 96 .. 127)  : classify(TrafficClass_t.VIDEO);
            (PROTO_UDP, 53 .. 53, 0 .. 127)         : classify(TrafficClass_t.CRITICAL);
            (PROTO_UDP, 123 .. 123, 0 .. 127)       : classify(TrafficClass_t.NETWORK);
            (PROTO_TCP, 0 .. 65535, 0 .. 127)       : classify(TrafficClass_t.BEST_EFFORT);
        }
        size = 64;
    }

    // The gap since the class's last packet, against the gap before it.
    action measure_gap(bit<32> now) {
        bit<3> idx = (bit<3>) meta.cls;
        bit<32> gap = now - last_seen.read(idx);
        meta.swing = (int<32>) gap - (int<32>) last_gap.read(idx);
        last_seen.write(idx, now);
        last_gap.write(idx, gap);
    }

    apply {
        if (istd.parser_error != error.NoError) {
            // Unreadable frames go to the exception path in a class of
            // their own, counted by the last protocol the parser saw.
            parse_failures.count((bit<8>) meta.proto);
            ostd.class_of_service = (ClassOfService_t) 8w0xff;
            send_to_port(EXCEPTION_VPORT);
            exit;
        }
        if (istd.recirculated) {
            exit;
        }

        port_trust.apply();
        meta.classified = false;
        if (meta.trust != 0) {
            trusted_map.apply();
        }
        if (!meta.classified) {
            flow_rules.apply();
        }

        if (meta.cls == TrafficClass_t.VOICE || meta.cls == TrafficClass_t.VIDEO) {
            measure_gap(((bit<64>) istd.timestamp)[31:0]);
            int<32> budget = jitter_budget(meta.cls);
            if (meta.swing > budget || meta.swing < -budget) {
                jittered.count((bit<3>) meta.cls);
            }
        }

        if (hdr.ipv4.isValid()) {
            remark4.apply(hdr.ipv4.dscp, meta.cls, meta.trust);
        } else if (hdr.ipv6.isValid()) {
            remark6.apply(hdr.ipv6.dscp, meta.cls, meta.trust);
        }
        if (hdr.vlan.isValid()) {
            hdr.vlan.pcp = (bit<3>) meta.cls;
        }
        ostd.class_of_service = (ClassOfService_t) (bit<8>) (bit<3>) meta.cls;
    }
}

control MarkerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.rtp);
    }
}

PNA_NIC(MarkerParser(), MarkerControl(), MarkerDeparser()) main;
