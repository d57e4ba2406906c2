// An ACL switch on v1model that mirrors what it drops. Packets pass an
// ingress ACL (ternary and range keys, optional VLAN, priorities written
// in the entries) and an egress ACL on the chosen port; forwarding picks a
// next hop through an ECMP action selector. Every drop, wherever it
// happens, is turned into a mirrored copy to the drop-monitor session with
// the drop reason and the stage kept in metadata; the copy carries a small
// report header in front of the original frame, cut to a fixed length.
// Drops are counted per reason, and a random one in 2^k permitted packets
// is mirrored too, as a sample of what the ACL lets through.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_VLAN = 0x8100;
const bit<16> ETH_DROP_REPORT = 0x88b5;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_ICMP = 1;
const bit<32> DROP_SESSION = 99;
const bit<32> SAMPLE_SESSION = 98;
const bit<32> MIRROR_BYTES = 96;
const bit<8>  KEEP_DROP = 1;

const bit<32> PKT_NORMAL = 0;
const bit<32> PKT_INGRESS_CLONE = 1;
const bit<32> PKT_EGRESS_CLONE = 2;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<9>  port_t;

enum bit<8> DropReason {
    NONE        = 0,
    PARSE       = 1,
    TTL         = 2,
    ACL_IN      = 3,
    ACL_OUT     = 4,
    NO_ROUTE    = 5,
    SPOOF       = 6
}

enum bit<2> Stage {
    NONE    = 0,
    INGRESS = 1,
    EGRESS  = 2
}

header ethernet_h {
    mac_t   dst;
    mac_t   src;
    bit<16> ether_type;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    ip4_t   src;
    ip4_t   dst;
}

header l4_h {
    bit<16> sport;
    bit<16> dport;
}

header icmp_h {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

// Put in front of a mirrored copy, before its original Ethernet header.
header drop_report_h {
    mac_t   dst;
    mac_t   src;
    bit<16> ether_type;
    bit<8>  reason;
    bit<6>  pad;
    bit<2>  stage;
    bit<16> in_port;
    bit<16> out_port;
    bit<32> rule;
}

struct headers {
    drop_report_h report;
    ethernet_h    ethernet;
    vlan_h        vlan;
    ipv4_h        ipv4;
    l4_h          l4;
    icmp_h        icmp;
}

struct metadata {
    @field_list(KEEP_DROP)
    DropReason reason;
    @field_list(KEEP_DROP)
    Stage      stage;
    @field_list(KEEP_DROP)
    bit<32>    rule;
    @field_list(KEEP_DROP)
    port_t     in_port;
    bit<12>    vid;
    bit<16>    sport;
    bit<16>    dport;
    bit<14>    ecmp_group;
    bit<8>     sample_log2;
}

parser AclParser(packet_in pkt, out headers hdr, inout metadata meta,
                 inout standard_metadata_t standard_metadata) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETH_VLAN: parse_vlan;
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.ether_type) {
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.NoMatch);
        transition select(hdr.ipv4.frag, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_l4;
            (0, PROTO_UDP): parse_l4;
            (0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        meta.sport = hdr.l4.sport;
        meta.dport = hdr.l4.dport;
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        // Type and code stand in for the ports in the ACL.
        meta.dport = hdr.icmp.type ++ hdr.icmp.code;
        transition accept;
    }
}

control AclVerify(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

// Marks the packet dropped with a reason and asks for its mirror copy. The
// copy's kind depends on where it is dropped.
control DropMonitor(inout metadata meta, inout standard_metadata_t sm,
                    in DropReason reason, in Stage stage) {
    counter<bit<8>>(256, CounterType.packets_and_bytes) drops;
    apply {
        meta.reason = reason;
        meta.stage = stage;
        meta.in_port = sm.ingress_port;
        drops.count((bit<8>) reason);
        if (stage == Stage.INGRESS) {
            clone_preserving_field_list(CloneType.I2E, DROP_SESSION, KEEP_DROP);
        } else {
            clone_preserving_field_list(CloneType.E2E, DROP_SESSION, KEEP_DROP);
        }
        mark_to_drop(sm);
    }
}

control AclIngress(inout headers hdr, inout metadata meta,
                   inout standard_metadata_t standard_metadata) {
    DropMonitor() monitor;
    action_selector(HashAlgorithm.crc16, 1024, 14) ecmp;
    direct_counter(CounterType.packets) acl_hits;

    action permit(bit<32> rule) {
        acl_hits.count();
        meta.rule = rule;
    }
    action deny(bit<32> rule) {
        acl_hits.count();
        meta.rule = rule;
        meta.reason = DropReason.ACL_IN;
    }
    table acl_in {
        key = {
            standard_metadata.ingress_port : ternary;
            meta.vid                       : optional;
            hdr.ipv4.src                   : ternary;
            hdr.ipv4.dst                   : ternary;
            hdr.ipv4.protocol              : ternary;
            meta.sport                     : range;
            meta.dport                     : range;
        }
        actions = { permit; deny; }
        default_action = permit(0);
        counters = acl_hits;
        entries = {
            // Nobody sends from the loopback net.
            (_, _, 0x7f000000 &&& 0xff000000, _, _, _, _) : deny(1);
            (_, _, _, _, PROTO_UDP, _, 1900 .. 1900) : deny(2);
            (_, _, _, _, PROTO_TCP, 0 .. 1023, 23 .. 23) : deny(3);
            // ICMP echo request (type 8, any code) is let through.
            (_, _, _, _, PROTO_ICMP, _, 0x0800 .. 0x08ff) : permit(4);
            (_, 12, _, 0x0a000000 &&& 0xff000000, _, _, _) : permit(5);
        }
        size = 4096;
    }

    action set_next_hop(port_t port, mac_t dmac, mac_t smac) {
        standard_metadata.egress_spec = port;
        hdr.ethernet.dst = dmac;
        hdr.ethernet.src = smac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    action no_route() {
        meta.reason = DropReason.NO_ROUTE;
    }
    table next_hop {
        key = {
            hdr.ipv4.dst      : lpm;
            hdr.ipv4.src      : selector;
            hdr.ipv4.protocol : selector;
            meta.sport        : selector;
            meta.dport        : selector;
        }
        actions = { set_next_hop; no_route; }
        default_action = no_route();
        implementation = ecmp;
        size = 16384;
    }

    action sample_at(bit<8> log2) {
        meta.sample_log2 = log2;
    }
    table sampling {
        key = { standard_metadata.ingress_port : exact; }
        actions = { sample_at; NoAction; }
        default_action = NoAction();
        size = 512;
    }

    // Unicast RPF, loosely: the source must have some route.
    table urpf {
        key = { hdr.ipv4.src : lpm; }
        actions = { NoAction; no_route; }
        default_action = no_route();
        size = 16384;
    }

    apply {
        if (standard_metadata.parser_error != error.NoError ||
            standard_metadata.checksum_error == 1) {
            monitor.apply(meta, standard_metadata, DropReason.PARSE, Stage.INGRESS);
            exit;
        }
        if (!hdr.ipv4.isValid()) {
            mark_to_drop(standard_metadata);
            exit;
        }
        if (hdr.ipv4.ttl <= 1) {
            monitor.apply(meta, standard_metadata, DropReason.TTL, Stage.INGRESS);
            exit;
        }
        if (!urpf.apply().hit) {
            monitor.apply(meta, standard_metadata, DropReason.SPOOF, Stage.INGRESS);
            exit;
        }
        switch (acl_in.apply().action_run) {
            deny: {
                monitor.apply(meta, standard_metadata, meta.reason, Stage.INGRESS);
                exit;
            }
            permit: {}
        }
        next_hop.apply();
        if (meta.reason == DropReason.NO_ROUTE) {
            monitor.apply(meta, standard_metadata, DropReason.NO_ROUTE, Stage.INGRESS);
            exit;
        }
        if (sampling.apply().hit) {
            bit<16> draw;
            random(draw, 0, 0xffff);
            bit<16> mask = (bit<16>) (16w0xffff << meta.sample_log2);
            if (draw & ~mask == 0) {
                clone(CloneType.I2E, SAMPLE_SESSION);
            }
        }
    }
}

control AclEgress(inout headers hdr, inout metadata meta,
                  inout standard_metadata_t standard_metadata) {
    DropMonitor() monitor;

    action deny_out(bit<32> rule) {
        meta.rule = rule;
    }
    table acl_out {
        key = {
            standard_metadata.egress_port : exact;
            hdr.ipv4.dst                  : ternary;
            hdr.ipv4.tos                  : ternary;
        }
        actions = { deny_out; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    action report(mac_t collector_mac, mac_t agent_mac) {
        hdr.report.setValid();
        hdr.report.dst = collector_mac;
        hdr.report.src = agent_mac;
        hdr.report.ether_type = ETH_DROP_REPORT;
        hdr.report.reason = (bit<8>) meta.reason;
        hdr.report.pad = 0;
        hdr.report.stage = (bit<2>) meta.stage;
        hdr.report.in_port = (bit<16>) meta.in_port;
        hdr.report.out_port = (bit<16>) standard_metadata.egress_port;
        hdr.report.rule = meta.rule;
    }
    table report_encap {
        key = { standard_metadata.egress_port : exact; }
        actions = { report; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    apply {
        if (standard_metadata.instance_type == PKT_INGRESS_CLONE ||
            standard_metadata.instance_type == PKT_EGRESS_CLONE) {
            // A mirrored copy: a sample has no reason, a drop has one.
            truncate(MIRROR_BYTES);
            report_encap.apply();
        } else if (standard_metadata.instance_type == PKT_NORMAL) {
            switch (acl_out.apply().action_run) {
                deny_out: {
                    monitor.apply(meta, standard_metadata, DropReason.ACL_OUT,
                                  Stage.EGRESS);
                }
                NoAction: {}
            }
        }
    }
}

control AclCompute(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control AclDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr);
    }
}

V1Switch(AclParser(), AclVerify(), AclIngress(), AclEgress(), AclCompute(),
         AclDeparser()) main;
