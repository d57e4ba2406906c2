// An IPv4 multicast router on v1model. A multicast packet is looked up by
// source and group (a source-specific route first, then the shared-tree
// route of the group alone, a ternary match on the source); the route names
// the interface the packet must arrive on (the reverse-path check) and the
// replication group that copies it to the outgoing interfaces. A packet
// failing the reverse-path check is dropped, and the first such packet of
// a route in each period is cloned to the control plane, which may move
// the route (an assert); a register keeps the period per route. Each copy
// is rewritten in egress by its replica id: the outgoing VLAN and source
// MAC, and the copy is dropped when its TTL is not above the interface's
// threshold. Unicast is routed by a plain longest-prefix table.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<32> CPU_SESSION = 250;
const bit<48> ASSERT_PERIOD = 1000000;

typedef bit<9>  port_t;
typedef bit<16> route_t;

enum bit<8> RouteKind {
    NONE   = 0,
    SG     = 1,
    STAR_G = 2
}

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

struct headers {
    ethernet_h ethernet;
    vlan_h     vlan;
    ipv4_h     ipv4;
}

struct metadata {
    bit<12>   inIf;
    route_t   route;
    RouteKind kind;
    bit<12>   rpfIf;
}

parser McastParser(packet_in pkt, out headers hdr, inout metadata meta,
                   inout standard_metadata_t standard_metadata) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.NoMatch);
        transition accept;
    }
}

control McastVerify(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control McastIngress(inout headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    register<bit<48>, route_t>(65536) lastAssert;
    direct_counter(CounterType.packets_and_bytes) sgHits;
    counter<route_t>(65536, CounterType.packets) rpfFailures;

    action drop() {
        mark_to_drop(standard_metadata);
    }

    action set_interface(bit<12> ifIndex) {
        meta.inIf = ifIndex;
    }
    table interfaces {
        key = {
            standard_metadata.ingress_port : exact;
            hdr.vlan.vid                   : ternary;
        }
        actions = { set_interface; drop; }
        default_action = drop();
        size = 1024;
    }

    action mroute(route_t route, bit<12> rpfIf, bit<16> mgid) {
        meta.route = route;
        meta.rpfIf = rpfIf;
        standard_metadata.mcast_grp = mgid;
    }
    action sg_route(route_t route, bit<12> rpfIf, bit<16> mgid) {
        sgHits.count();
        meta.kind = RouteKind.SG;
        mroute(route, rpfIf, mgid);
    }
    action sg_miss() {
        sgHits.count();
    }
    table sg_routes {
        key = {
            hdr.ipv4.src : exact;
            hdr.ipv4.dst : exact;
        }
        actions = { sg_route; sg_miss; }
        default_action = sg_miss();
        counters = sgHits;
        size = 16384;
    }
    action star_g_route(route_t route, bit<12> rpfIf, bit<16> mgid) {
        meta.kind = RouteKind.STAR_G;
        mroute(route, rpfIf, mgid);
    }
    table star_g_routes {
        key = {
            hdr.ipv4.dst : exact;
            hdr.ipv4.src : ternary;
        }
        actions = { star_g_route; drop; }
        default_action = drop();
        size = 4096;
    }

    action next_hop(port_t port, bit<48> mac) {
        standard_metadata.egress_spec = port;
        hdr.ethernet.dst = mac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    table unicast {
        key = { hdr.ipv4.dst : lpm; }
        actions = { next_hop; drop; }
        default_action = drop();
        size = 8192;
    }

    apply {
        if (!hdr.ipv4.isValid() || standard_metadata.checksum_error == 1
            || standard_metadata.parser_error != error.NoError) {
            drop();
            return;
        }
        interfaces.apply();
        if (hdr.ipv4.dst[31:28] != 0xe) {
            unicast.apply();
            return;
        }
        meta.kind = RouteKind.NONE;
        switch (sg_routes.apply().action_run) {
            sg_miss: { star_g_routes.apply(); }
            default: { }
        }
        if (meta.kind == RouteKind.NONE) {
            return;
        }
        if (meta.rpfIf != meta.inIf) {
            rpfFailures.count(meta.route);
            bit<48> last;
            lastAssert.read(last, meta.route);
            bit<48> now = standard_metadata.ingress_global_timestamp;
            if (now - last >= ASSERT_PERIOD) {
                lastAssert.write(meta.route, now);
                clone(CloneType.I2E, CPU_SESSION);
            }
            drop();
        }
    }
}

control McastEgress(inout headers hdr, inout metadata meta,
                    inout standard_metadata_t standard_metadata) {
    bit<12> outVid = 0;
    bit<8>  ttlThreshold = 0;

    action rewrite(bit<12> vid, bit<48> mac, bit<8> threshold) {
        outVid = vid;
        ttlThreshold = threshold;
        hdr.ethernet.src = mac;
        hdr.ethernet.dst = 0x01005e000000 | (bit<48>) hdr.ipv4.dst[22:0];
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    table replicas {
        key = {
            standard_metadata.egress_port : exact;
            standard_metadata.egress_rid  : exact;
        }
        actions = { rewrite; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    // The copy leaves tagged with the interface's VLAN, or untagged.
    action untag() {
        hdr.ethernet.etherType = hdr.vlan.etherType;
        hdr.vlan.setInvalid();
    }
    action tag() {
        hdr.vlan.setValid();
        hdr.vlan.etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_VLAN;
        hdr.vlan.pcp = 0;
        hdr.vlan.dei = 0;
    }

    apply {
        // Clones for the control plane and unicast packets go out as they are.
        if (standard_metadata.instance_type != 0) {
            hdr.ipv4.tos = (bit<8>) meta.kind;
            return;
        }
        if (standard_metadata.mcast_grp == 0) {
            return;
        }
        if (replicas.apply().miss) {
            return;
        }
        if (hdr.ipv4.ttl <= ttlThreshold) {
            mark_to_drop(standard_metadata);
        } else if (outVid == 0) {
            if (hdr.vlan.isValid()) {
                untag();
            }
        } else {
            if (!hdr.vlan.isValid()) {
                tag();
            }
            hdr.vlan.vid = outVid;
        }
    }
}

control McastChecksum(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control McastDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

V1Switch(McastParser(), McastVerify(), McastIngress(), McastEgress(),
         McastChecksum(), McastDeparser()) main;
