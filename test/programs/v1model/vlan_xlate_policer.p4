// A metro access switch on v1model: VLAN translation with per-subscriber
// policing. A subscriber arrives on an access port with a customer tag
// (C-VLAN); the switch maps (port, C-VLAN) to a service, pushes the
// provider tag (S-VLAN) and polices the service by a two-rate meter. A
// direct meter on the class table marks the priority traffic separately.
// Red packets are dropped, yellow ones have their PCP lowered. Each drop
// of a service is reported to the controller as a digest, but no more
// often than the service's token bucket (kept in registers, refilled by
// time) allows. On network ports the S-tag is popped and the C-tag
// translated back. Direct counters count each translation entry.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> TPID_CTAG = 0x8100;
const bit<16> TPID_STAG = 0x88a8;
const bit<16> ETH_IPV4 = 0x0800;
const bit<32> DROP_RECEIVER = 7;
const bit<8>  COLOR_GREEN = 0;
const bit<8>  COLOR_YELLOW = 1;
const bit<8>  COLOR_RED = 2;
const int<16> BUCKET_MAX = 16;

typedef bit<48> mac_t;
typedef bit<9>  port_t;
typedef bit<12> vid_t;
typedef bit<14> service_t;

enum bit<2> PortKind {
    UNKNOWN = 0,
    ACCESS  = 1,
    NETWORK = 2
}

enum bit<3> Pcp {
    BEST_EFFORT = 0,
    BACKGROUND  = 1,
    CRITICAL    = 3,
    VIDEO       = 4,
    VOICE       = 5,
    CONTROL     = 7
}

header ethernet_h {
    mac_t   dst;
    mac_t   src;
    bit<16> tpid;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    vid_t   vid;
    bit<16> tpid;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

struct headers {
    ethernet_h ethernet;
    vlan_h[2]  tags;
    ipv4_h     ipv4;
}

struct drop_report_t {
    service_t service;
    port_t    port;
    vid_t     c_vid;
    bit<8>    color;
    int<16>   tokens_left;
    bit<48>   when;
}

struct metadata {
    PortKind  kind;
    service_t service;
    vid_t     c_vid;
    vid_t     s_vid;
    bit<8>    color;
    bit<8>    prio_color;
    Pcp       pcp;
    bool      tagged;
}

parser XlateParser(packet_in pkt, out headers hdr, inout metadata meta,
                   inout standard_metadata_t standard_metadata) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.tpid) {
            TPID_STAG: parse_tag;
            TPID_CTAG: parse_tag;
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        transition select(hdr.tags.last.tpid) {
            TPID_CTAG: parse_tag;
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control XlateVerify(inout headers hdr, inout metadata meta) {
    apply { }
}

// A token bucket per service in two registers: tokens (signed, may run
// into debt) and the time of the last refill. One token per 2^16 time
// units, up to BUCKET_MAX.
control ReportBucket(in service_t service, in bit<48> now, out bool allowed,
                     out int<16> left) {
    register<int<16>, service_t>(16384) tokens;
    register<bit<48>, service_t>(16384) refilled;

    apply {
        int<16> t;
        bit<48> then;
        tokens.read(t, service);
        refilled.read(then, service);
        bit<32> gained = (bit<32>) ((now - then) >> 16);
        if (gained > 0) {
            if (gained > (bit<32>) (bit<16>) BUCKET_MAX) {
                t = BUCKET_MAX;
            } else {
                t = t |+| (int<16>) (bit<16>) gained[15:0];
                if (t > BUCKET_MAX) {
                    t = BUCKET_MAX;
                }
            }
            refilled.write(service, now);
        }
        allowed = t > 0;
        if (allowed) {
            t = t - 1;
        }
        left = t;
        tokens.write(service, t);
    }
}

control XlateIngress(inout headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    direct_counter(CounterType.packets_and_bytes) xlate_hits;
    direct_meter<bit<8>>(MeterType.bytes) prio_meter;
    meter<service_t>(16384, MeterType.bytes) service_meter;
    counter<service_t>(16384, CounterType.packets) red_drops;
    ReportBucket() bucket;

    action drop() {
        mark_to_drop(standard_metadata);
    }

    action set_port_kind(PortKind kind) {
        meta.kind = kind;
    }
    table port_kind {
        key = { standard_metadata.ingress_port : exact; }
        actions = { set_port_kind; }
        default_action = set_port_kind(PortKind.UNKNOWN);
        size = 512;
    }

    // Access side: (port, C-VLAN) names a service and its S-VLAN.
    action to_service(service_t service, vid_t s_vid) {
        xlate_hits.count();
        meta.service = service;
        meta.s_vid = s_vid;
        meta.c_vid = hdr.tags[0].vid;
    }
    action xlate_miss() {
        xlate_hits.count();
        drop();
    }
    table c_to_s {
        key = {
            standard_metadata.ingress_port : exact;
            hdr.tags[0].vid                : exact;
        }
        actions = { to_service; xlate_miss; }
        default_action = xlate_miss();
        counters = xlate_hits;
        size = 8192;
    }

    // Network side: (S-VLAN, C-VLAN) names the access port and C-VLAN.
    action to_subscriber(port_t port, vid_t c_vid, service_t service) {
        standard_metadata.egress_spec = port;
        meta.c_vid = c_vid;
        meta.service = service;
    }
    table s_to_c {
        key = {
            hdr.tags[0].vid : exact;
            hdr.tags[1].vid : exact;
        }
        actions = { to_subscriber; drop; }
        default_action = drop();
        size = 8192;
    }

    // Priority from the customer PCP and DSCP; the priority class has its
    // own meter per entry.
    action prio(Pcp pcp) {
        meta.pcp = pcp;
        prio_meter.read(meta.prio_color);
    }
    action normal(Pcp pcp) {
        meta.pcp = pcp;
        meta.prio_color = COLOR_GREEN;
    }
    table classify {
        key = {
            hdr.tags[0].pcp   : ternary;
            hdr.ipv4.isValid(): ternary;
            hdr.ipv4.dscp     : ternary;
        }
        actions = { prio; normal; }
        const entries = {
            (7, false, _) : prio(Pcp.CONTROL);
            (5, true, 46) : prio(Pcp.VOICE);
            (_, true, 46) : prio(Pcp.VOICE);
            (4 &&& 6, _, _) : normal(Pcp.VIDEO);
            (_, true, 8 &&& 0x38) : normal(Pcp.BACKGROUND);
        }
        default_action = normal(Pcp.BEST_EFFORT);
        meters = prio_meter;
    }

    action up_port(port_t port) {
        standard_metadata.egress_spec = port;
    }
    table uplink {
        key = { meta.s_vid : exact; }
        actions = { up_port; drop; }
        default_action = drop();
        size = 4096;
    }

    apply {
        port_kind.apply();
        if (meta.kind == PortKind.UNKNOWN || !hdr.tags[0].isValid()) {
            drop();
            exit;
        }
        if (meta.kind == PortKind.ACCESS) {
            if (hdr.tags[1].isValid()) {
                // Subscribers send single-tagged frames only.
                drop();
                exit;
            }
            switch (c_to_s.apply().action_run) {
                xlate_miss: { exit; }
                to_service: {
                    service_meter.execute_meter(meta.service, meta.color);
                }
            }
            classify.apply();
            if (meta.prio_color == COLOR_RED) {
                meta.color = COLOR_RED;
            }
            if (meta.color == COLOR_RED) {
                red_drops.count(meta.service);
                bool report;
                int<16> left;
                bucket.apply(meta.service,
                             standard_metadata.ingress_global_timestamp,
                             report, left);
                if (report) {
                    digest<drop_report_t>(DROP_RECEIVER,
                        { meta.service, standard_metadata.ingress_port,
                          meta.c_vid, meta.color, left,
                          standard_metadata.ingress_global_timestamp });
                }
                drop();
                exit;
            }
            // Push the S-tag in front of the C-tag.
            hdr.tags.push_front(1);
            hdr.tags[0].setValid();
            hdr.tags[0].vid = meta.s_vid;
            hdr.tags[0].dei = meta.color == COLOR_YELLOW ? 1w1 : 1w0;
            hdr.tags[0].pcp = (bit<3>) meta.pcp;
            hdr.tags[0].tpid = TPID_CTAG;
            hdr.ethernet.tpid = TPID_STAG;
            if (meta.color == COLOR_YELLOW && hdr.tags[1].pcp > 1) {
                hdr.tags[1].pcp = hdr.tags[1].pcp - 1;
            }
            uplink.apply();
        } else {
            if (!hdr.tags[1].isValid()) {
                drop();
                exit;
            }
            if (s_to_c.apply().hit) {
                hdr.tags.pop_front(1);
                hdr.tags[0].vid = meta.c_vid;
                hdr.ethernet.tpid = TPID_CTAG;
            }
        }
    }
}

control XlateEgress(inout headers hdr, inout metadata meta,
                    inout standard_metadata_t standard_metadata) {
    counter<port_t>(512, CounterType.packets_and_bytes) tx;
    apply {
        tx.count(standard_metadata.egress_port);
    }
}

control XlateCompute(inout headers hdr, inout metadata meta) {
    apply { }
}

control XlateDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tags);
        pkt.emit(hdr.ipv4);
    }
}

V1Switch(XlateParser(), XlateVerify(), XlateIngress(), XlateEgress(),
         XlateCompute(), XlateDeparser()) main;
