// Broadband access gateway on v1model (architecture version 20200408).
// Subscriber lines arrive double-tagged (service and customer VLAN) and
// carry IPv4 in PPPoE sessions. Upstream, the line is identified by port
// and tags, policed by a direct meter, checked against its session and
// address, stripped of tags and PPPoE and routed to the core over an ECMP
// selector. Downstream, the subscriber is found by address, charged
// against a signed byte quota, and egress builds its tags and session
// header again. Discovery and other control frames go to the CPU port.
#include <core.p4>
#define V1MODEL_VERSION 20200408
#include <v1model.p4>

const bit<9>  CPU_PORT = 510;
const bit<16> ETH_VLAN = 0x8100;
const bit<16> ETH_QINQ = 0x88a8;
const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_PPPOE_SESSION = 0x8864;
const bit<16> PPP_IPV4 = 0x0021;

typedef bit<12> line_id_t;

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> ether_type;
}

header pppoe_h {
    bit<4>  version;
    bit<4>  type;
    bit<8>  code;
    bit<16> session_id;
    bit<16> length;
    bit<16> protocol;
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
    bit<32> src;
    bit<32> dst;
}

struct tag_pair_t<T> {
    T outer;
    T inner;
}

struct headers_t {
    ethernet_h ethernet;
    vlan_h[2]  vlan;
    pppoe_h    pppoe;
    ipv4_h     ipv4;
}

enum bit<2> Direction {
    UNKNOWN = 0,
    UPSTREAM = 1,
    DOWNSTREAM = 2,
    CONTROL = 3
}

struct quota_digest_t {
    line_id_t line;
    bit<32>   subscriber;
    int<32>   balance;
}

struct metadata_t {
    Direction         direction;
    line_id_t         line;
    tag_pair_t<bit<12>> tags;
    bit<16>           session;
    bit<2>            color;
    int<32>           balance;
    bit<16>           drops_seen;
    bit<16>           ppp_payload;
}

// PPP protocol number of an Ethernet type, 0 for one PPPoE does not carry.
bit<16> ppp_protocol(in bit<16> ether_type) {
    if (ether_type == ETH_IPV4) {
        return PPP_IPV4;
    }
    return 0;
}

parser TagStack(packet_in pkt, out vlan_h[2] vlan, inout metadata_t meta) {
    state start {
        pkt.extract(vlan.next);
        transition select(vlan.last.ether_type) {
            ETH_VLAN: start;
            default: accept;
        }
    }
}

parser GatewayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     inout standard_metadata_t std) {
    value_set<bit<16>>(8) control_types;
    TagStack() tags;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETH_QINQ: parse_tags;
            ETH_VLAN: parse_tags;
            ETH_IPV4: parse_ipv4;
            control_types: to_control;
            default: accept;
        }
    }
    state parse_tags {
        tags.apply(pkt, hdr.vlan, meta);
        meta.tags = { hdr.vlan[0].vid, hdr.vlan[1].vid };
        transition select(hdr.vlan.last.ether_type) {
            ETH_PPPOE_SESSION: parse_pppoe;
            control_types: to_control;
            default: accept;
        }
    }
    state parse_pppoe {
        pkt.extract(hdr.pppoe);
        meta.session = hdr.pppoe.session_id;
        transition select(hdr.pppoe.version, hdr.pppoe.type, hdr.pppoe.code,
                          hdr.pppoe.protocol) {
            (1, 1, 0, PPP_IPV4): parse_ipv4;
            default: to_control;
        }
    }
    state to_control {
        meta.direction = Direction.CONTROL;
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control GatewayVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid() && hdr.ipv4.ihl == 5,
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

// Charges a downstream packet to its line's quota; a line out of quota
// drops, and the first drops of a run are reported.
control Quota(inout metadata_t meta, in bit<32> bytes, in bit<32> subscriber,
              inout standard_metadata_t std) {
    register<int<32>, line_id_t>(4096) balance;
    register<bit<16>, line_id_t>(4096) drops;

    apply {
        balance.read(meta.balance, meta.line);
        meta.balance = meta.balance - (int<32>)bytes;
        balance.write(meta.line, meta.balance);
        if (meta.balance < 0) {
            drops.read(meta.drops_seen, meta.line);
            meta.drops_seen = meta.drops_seen |+| 1;
            drops.write(meta.line, meta.drops_seen);
            if (meta.drops_seen < 4) {
                digest<quota_digest_t>(1, { meta.line, subscriber, meta.balance });
            }
            mark_to_drop(std);
        }
    }
}

control GatewayIngress(inout headers_t hdr, inout metadata_t meta,
                       inout standard_metadata_t std) {
    direct_meter<bit<2>>(MeterType.bytes) line_meter;
    direct_counter(CounterType.packets_and_bytes) session_hits;
    action_selector(HashAlgorithm.crc32, 1024, 16) core_paths;
    counter<bit<2>>(4, CounterType.packets) direction_packets;
    Quota() quota;

    action drop() {
        mark_to_drop(std);
    }

    action set_line(line_id_t line) {
        meta.direction = Direction.UPSTREAM;
        meta.line = line;
        line_meter.read(meta.color);
    }

    action core_port() {
        meta.direction = Direction.DOWNSTREAM;
    }

    table lines {
        key = {
            std.ingress_port: exact;
            meta.tags.outer: exact;
            meta.tags.inner: exact;
        }
        actions = { set_line; core_port; @defaultonly drop; }
        const default_action = drop();
        meters = line_meter;
        size = 16384;
    }

    action session_ok() {
        session_hits.count();
    }

    action session_bad() {
        session_hits.count();
        mark_to_drop(std);
    }

    table sessions {
        key = {
            meta.line: exact;
            meta.session: exact;
            hdr.ipv4.src: optional;
        }
        actions = { session_ok; session_bad; }
        default_action = session_bad();
        counters = session_hits;
        size = 16384;
    }

    action to_core(bit<9> port, bit<48> dmac) {
        std.egress_spec = port;
        hdr.ethernet.dst = dmac;
        hdr.ethernet.ether_type = ETH_IPV4;
        hdr.vlan[0].setInvalid();
        hdr.vlan[1].setInvalid();
        hdr.pppoe.setInvalid();
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }

    table upstream_routes {
        key = {
            hdr.ipv4.dst: lpm;
            hdr.ipv4.src: selector;
            hdr.ipv4.dst: selector;
            hdr.ipv4.protocol: selector;
        }
        actions = { to_core; drop; }
        implementation = core_paths;
        size = 4096;
    }

    action to_subscriber(line_id_t line, bit<9> port, bit<16> session,
                         bit<12> outer, bit<12> inner) {
        meta.line = line;
        meta.session = session;
        meta.tags = { outer, inner };
        std.egress_spec = port;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }

    table subscribers {
        key = { hdr.ipv4.dst: exact; }
        actions = { to_subscriber; drop; }
        default_action = drop();
        size = 65536;
    }

    table class_rules {
        key = {
            hdr.ipv4.protocol: ternary;
            hdr.ipv4.tos: range;
        }
        actions = { NoAction; drop; }
        const entries = {
            (17, 0xb8 .. 0xbf): NoAction();
            (_, 0xc0 .. 0xff): drop();
        }
        default_action = NoAction();
    }

    apply {
        static_assert(V1MODEL_VERSION >= 20200408, "needs the typed register index");
        if (meta.direction != Direction.CONTROL) {
            lines.apply();
        }
        direction_packets.count((bit<2>)meta.direction);
        switch (meta.direction) {
            Direction.CONTROL: {
                std.egress_spec = CPU_PORT;
            }
            Direction.UPSTREAM: {
                if (meta.color == 2 || !hdr.ipv4.isValid()) {
                    drop();
                } else {
                    switch (sessions.apply().action_run) {
                        session_ok: {
                            class_rules.apply();
                            upstream_routes.apply();
                        }
                    }
                }
            }
            Direction.DOWNSTREAM: {
                if (hdr.ipv4.isValid() && subscribers.apply().hit) {
                    quota.apply(meta, std.packet_length, hdr.ipv4.dst, std);
                }
            }
            default: {
                drop();
            }
        }
    }
}

control GatewayEgress(inout headers_t hdr, inout metadata_t meta,
                      inout standard_metadata_t std) {
    action set_source(bit<48> smac) {
        hdr.ethernet.src = smac;
    }

    table port_source {
        key = { std.egress_port: exact; }
        actions = { set_source; NoAction; }
        default_action = NoAction();
        size = 512;
    }

    apply {
        if (meta.direction == Direction.DOWNSTREAM && std.egress_port != CPU_PORT) {
            meta.ppp_payload = hdr.ipv4.total_len + 2;
            hdr.pppoe.setValid();
            hdr.pppoe = { 1, 1, 0, meta.session, meta.ppp_payload,
                          ppp_protocol(hdr.ethernet.ether_type) };
            hdr.vlan.push_front(2);
            hdr.vlan[0].setValid();
            hdr.vlan[1].setValid();
            hdr.vlan[0] = { 0, 0, meta.tags.outer, ETH_VLAN };
            hdr.vlan[1] = { hdr.ipv4.tos[7:5], 0, meta.tags.inner, ETH_PPPOE_SESSION };
            hdr.ethernet.ether_type = ETH_QINQ;
        }
        port_source.apply();
    }
}

control GatewayCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control GatewayDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr);
    }
}

V1Switch(GatewayParser(), GatewayVerify(), GatewayIngress(), GatewayEgress(),
         GatewayCompute(), GatewayDeparser()) main;
