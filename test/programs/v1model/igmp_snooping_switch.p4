// An IGMP-snooping layer-2 switch on v1model. Ports map to bridge domains;
// IPv4 multicast is forwarded only to the ports that joined the group (a
// multicast group the control plane builds from the digests of reports and
// leaves), link-local groups are flooded, and unregistered groups go to the
// domain's router ports. Each switch keeps a signed tally
// of joined ports per group slot in a register. Queries and IGMPv3 reports
// with sources are cloned to the snooping agent, rate-limited by a meter.
// A leave on a port without fast-leave is resubmitted: the second pass turns
// it in place into a group-specific query sent back out of that port.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<8>  PROTO_IGMP = 2;
const bit<32> AGENT_SESSION = 64;
const bit<32> AGENT_BYTES = 128;
const bit<32> SNOOP_DIGEST = 1;
const bit<8>  FL_LEAVE = 1;
const bit<8>  FL_AGENT = 2;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<12> bd_t;
typedef bit<9>  port_t;

enum bit<32> InstanceType {
    NORMAL        = 0,
    INGRESS_CLONE = 1,
    REPLICATION   = 5,
    RESUBMIT      = 6
}

enum bit<8> IgmpType {
    QUERY     = 0x11,
    V1_REPORT = 0x12,
    V2_REPORT = 0x16,
    V2_LEAVE  = 0x17,
    V3_REPORT = 0x22
}

enum bit<8> RecordType {
    IS_INCLUDE = 1,
    IS_EXCLUDE = 2,
    TO_INCLUDE = 3,
    TO_EXCLUDE = 4,
    ALLOW_NEW  = 5,
    BLOCK_OLD  = 6
}

enum bit<8> AgentReason {
    NONE    = 0,
    QUERY   = 1,
    SOURCES = 2,
    BAD     = 3
}

error { BadIpVersion, TooManyRecords }

header ethernet_h {
    mac_t   dst;
    mac_t   src;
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

// IGMP messages carry the router-alert option, the only one parsed here.
header router_alert_h {
    bit<8>  kind;
    bit<8>  len;
    bit<16> value;
}

header igmp_v2_h {
    IgmpType type;
    bit<8>   max_resp;
    bit<16>  checksum;
    ip4_t    group;
}

header igmp_v3_report_h {
    IgmpType type;
    bit<8>   reserved;
    bit<16>  checksum;
    bit<16>  reserved2;
    bit<16>  num_records;
}

header_union igmp_u {
    igmp_v2_h        v2;
    igmp_v3_report_h v3;
}

header group_record_h {
    RecordType rtype;
    bit<8>     aux_len;
    bit<16>    num_sources;
    ip4_t      group;
}

header agent_h {
    AgentReason reason;
    bit<7>      pad;
    port_t      port;
    bit<4>      pad2;
    bd_t        bd;
}

struct headers {
    agent_h           agent;
    ethernet_h        ethernet;
    ipv4_h            ipv4;
    router_alert_h    ra;
    igmp_u            igmp;
    group_record_h[4] records;
}

struct snoop_digest_t {
    bd_t       bd;
    ip4_t      group;
    port_t     port;
    bool       join;
    int<16>    members;
}

struct metadata {
    @field_list(1, 2) bd_t bd;
    @field_list(2) AgentReason reason;
    bit<16>     flood_grp;
    bit<16>     router_grp;
    bit<1>      fast_leave;
    bit<1>      sources_seen;
    bit<10>     slot;
    bit<2>      color;
    int<16>     members;
    ip4_t       group;
}

parser IgmpParser(packet_in pkt, out igmp_u igmp, out group_record_h[4] records,
                  inout metadata meta) {
    bit<16> left;

    state start {
        transition select(pkt.lookahead<IgmpType>()) {
            IgmpType.V3_REPORT: parse_v3;
            default: parse_v2;
        }
    }
    state parse_v2 {
        pkt.extract(igmp.v2);
        meta.group = igmp.v2.group;
        transition accept;
    }
    state parse_v3 {
        pkt.extract(igmp.v3);
        left = igmp.v3.num_records;
        verify(left <= 4, error.TooManyRecords);
        transition select(left) {
            0: accept;
            default: parse_record;
        }
    }
    state parse_record {
        pkt.extract(records.next);
        left = left - 1;
        // A record with sources is left to the agent; no later record
        // can be found without skipping them.
        transition select(records.last.num_sources, left) {
            (0, 0): accept;
            (0, _): parse_record;
            default: has_sources;
        }
    }
    state has_sources {
        meta.sources_seen = 1;
        transition accept;
    }
}

parser SnoopParser(packet_in pkt, out headers hdr, inout metadata meta,
                   inout standard_metadata_t standard_metadata) {
    IgmpParser() igmp_parser;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.BadIpVersion);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_IGMP): parse_igmp;
            (6, 0, PROTO_IGMP): parse_router_alert;
            default: accept;
        }
    }
    state parse_router_alert {
        pkt.extract(hdr.ra);
        transition select(hdr.ra.kind) {
            0x94: parse_igmp;
            default: accept;
        }
    }
    state parse_igmp {
        igmp_parser.apply(pkt, hdr.igmp, hdr.records, meta);
        transition accept;
    }
}

control SnoopVerify(inout headers hdr, inout metadata meta) {
    apply {
        // Only IGMP is looked into, and it carries the router alert.
        verify_checksum(hdr.ra.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst, hdr.ra },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
        verify_checksum(hdr.igmp.v2.isValid(),
            { hdr.igmp.v2.type, hdr.igmp.v2.max_resp, hdr.igmp.v2.group },
            hdr.igmp.v2.checksum, HashAlgorithm.csum16);
    }
}

// The bit of a port in a 32-port membership map.
bit<32> port_bit(in port_t port) {
    return 32w1 << port[4:0];
}

// A record of exclude mode with no sources asks for all of the group.
bool joins(in RecordType t) {
    return t == RecordType.IS_EXCLUDE || t == RecordType.TO_EXCLUDE;
}

// Group membership kept by the switch itself: a map of joined ports and a
// count of them per group slot.
control Membership(in bd_t bd, in ip4_t group, in port_t port, in bool join,
                   inout metadata meta) {
    register<bit<32>, bit<10>>(1024) port_maps;
    register<int<16>, bit<10>>(1024) member_counts;

    apply {
        hash(meta.slot, HashAlgorithm.crc16, 10w0, { bd, group }, 11w1024);
        bit<32> map;
        port_maps.read(map, meta.slot);
        member_counts.read(meta.members, meta.slot);
        bool member = (map & port_bit(port)) != 0;
        if (join && !member) {
            map = map | port_bit(port);
            meta.members = meta.members + 1;
        } else if (!join && member) {
            map = map & ~port_bit(port);
            meta.members = meta.members - 1;
        }
        // Slots are shared by hashing: never let a collision drive the
        // count below zero.
        if (meta.members < 0) {
            meta.members = 0;
        }
        port_maps.write(meta.slot, map);
        member_counts.write(meta.slot, meta.members);
        digest<snoop_digest_t>(SNOOP_DIGEST,
            { bd, group, port, join, meta.members });
    }
}

control SnoopIngress(inout headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    counter<port_t>(512, CounterType.packets) igmp_per_port;
    meter<port_t>(512, MeterType.packets) agent_policer;
    direct_counter(CounterType.packets_and_bytes) group_hits;
    Membership() membership;

    action drop() {
        mark_to_drop(standard_metadata);
    }
    action set_domain(bd_t bd, bit<16> flood_grp, bit<16> router_grp, bit<1> fast_leave) {
        meta.bd = bd;
        meta.flood_grp = flood_grp;
        meta.router_grp = router_grp;
        meta.fast_leave = fast_leave;
    }
    table port_domain {
        key = {
            standard_metadata.ingress_port : exact;
        }
        actions = { set_domain; drop; }
        const default_action = drop();
        size = 512;
    }

    action flood() {
        standard_metadata.mcast_grp = meta.flood_grp;
    }
    action to_routers() {
        standard_metadata.mcast_grp = meta.router_grp;
    }
    action to_agent(AgentReason reason) {
        meta.reason = reason;
    }
    action query(AgentReason reason) {
        flood();
        to_agent(reason);
    }
    action report() {
        to_routers();
    }
    action leave() {
        to_routers();
    }
    // What to do with each IGMP message, first match wins; one with a TTL
    // other than 1 is only reported.
    table igmp_classify {
        key = {
            hdr.igmp.v2.isValid() : exact;
            hdr.igmp.v2.type      : ternary;
            hdr.ipv4.ttl          : range;
            hdr.ipv4.dst          : ternary;
        }
        actions = { query; report; leave; to_agent; drop; }
        const entries = {
            (true, IgmpType.QUERY, 1 .. 1, _) : query(AgentReason.QUERY);
            (true, IgmpType.V2_LEAVE, 1 .. 1, 0xe0000002 &&& 0xffffffff) : leave();
            (true, IgmpType.V2_REPORT, 1 .. 1, 0xe0000000 &&& 0xf0000000) : report();
            (true, IgmpType.V1_REPORT, 1 .. 1, 0xe0000000 &&& 0xf0000000) : report();
            (true, _, 2 .. 255, _) : to_agent(AgentReason.BAD);
            (false, _, 1 .. 1, 0xe0000016 &&& 0xffffffff) : report();
        }
        const default_action = drop();
    }

    action set_group(bit<16> grp) {
        standard_metadata.mcast_grp = grp;
        group_hits.count();
    }
    action unregistered() {
        to_routers();
        group_hits.count();
    }
    table group_fib {
        key = {
            meta.bd       : exact;
            hdr.ipv4.dst  : exact;
        }
        actions = { set_group; unregistered; }
        default_action = unregistered();
        counters = group_hits;
        size = 4096;
    }

    action forward(port_t port) {
        standard_metadata.egress_spec = port;
    }
    table mac_table {
        key = {
            meta.bd          : exact;
            hdr.ethernet.dst : exact;
        }
        actions = { forward; flood; drop; }
        default_action = flood();
        size = 8192;
    }

    // The second pass of a leave: answer the leaving port with a query for
    // that group only, from the switch as proxy querier.
    action group_query(mac_t querier_mac, ip4_t querier_ip) {
        hdr.ethernet.dst = 0x01005e000000 | (mac_t) (bit<23>) hdr.igmp.v2.group;
        hdr.ethernet.src = querier_mac;
        hdr.ipv4.src = querier_ip;
        hdr.ipv4.dst = hdr.igmp.v2.group;
        hdr.ipv4.ttl = 1;
        hdr.igmp.v2.type = IgmpType.QUERY;
        hdr.igmp.v2.max_resp = 10;
        standard_metadata.egress_spec = standard_metadata.ingress_port;
    }
    table querier {
        key = { meta.bd : exact; }
        actions = { group_query; drop; }
        const default_action = drop();
        size = 4096;
    }

    apply {
        if (standard_metadata.parser_error != error.NoError) {
            drop();
            exit;
        }
        if (standard_metadata.instance_type == (bit<32>) InstanceType.RESUBMIT) {
            querier.apply();
            exit;
        }
        port_domain.apply();
        if (hdr.ipv4.isValid() && hdr.ipv4.protocol == PROTO_IGMP) {
            igmp_per_port.count(standard_metadata.ingress_port);
            switch (igmp_classify.apply().action_run) {
                report: {
                    if (hdr.igmp.v2.isValid()) {
                        membership.apply(meta.bd, hdr.igmp.v2.group,
                                         standard_metadata.ingress_port, true, meta);
                    } else {
                        // Every record in front of the first with sources
                        // joins or leaves the whole group. The stack is
                        // short: written out, as the target has no loops.
                        if (hdr.records[0].isValid()) {
                            membership.apply(meta.bd, hdr.records[0].group,
                                standard_metadata.ingress_port, joins(hdr.records[0].rtype), meta);
                        }
                        if (hdr.records[1].isValid()) {
                            membership.apply(meta.bd, hdr.records[1].group,
                                standard_metadata.ingress_port, joins(hdr.records[1].rtype), meta);
                        }
                        if (hdr.records[2].isValid()) {
                            membership.apply(meta.bd, hdr.records[2].group,
                                standard_metadata.ingress_port, joins(hdr.records[2].rtype), meta);
                        }
                        if (hdr.records[3].isValid()) {
                            membership.apply(meta.bd, hdr.records[3].group,
                                standard_metadata.ingress_port, joins(hdr.records[3].rtype), meta);
                        }
                        if (meta.sources_seen == 1) {
                            to_agent(AgentReason.SOURCES);
                        }
                    }
                }
                leave: {
                    // Without fast leave the port stays a member until the
                    // agent has seen no answer to the query.
                    if (meta.fast_leave == 1) {
                        membership.apply(meta.bd, hdr.igmp.v2.group,
                                         standard_metadata.ingress_port, false, meta);
                    } else {
                        resubmit_preserving_field_list(FL_LEAVE);
                    }
                }
            }
            // Copies for the agent, within the rate it can take.
            if (meta.reason != AgentReason.NONE) {
                agent_policer.execute_meter(standard_metadata.ingress_port, meta.color);
                if (meta.color != 2) {
                    clone_preserving_field_list(CloneType.I2E, AGENT_SESSION, FL_AGENT);
                }
            }
        } else if (hdr.ipv4.isValid() && hdr.ipv4.dst[31:28] == 0xe) {
            if (hdr.ipv4.dst[31:8] == 0xe00000) {
                flood();
            } else {
                group_fib.apply();
            }
        } else if (hdr.ethernet.dst[40:40] == 1) {
            flood();
        } else {
            mac_table.apply();
        }
    }
}

control SnoopEgress(inout headers hdr, inout metadata meta,
                    inout standard_metadata_t standard_metadata) {
    apply {
        if (standard_metadata.instance_type == (bit<32>) InstanceType.INGRESS_CLONE) {
            hdr.agent.setValid();
            hdr.agent.reason = meta.reason;
            hdr.agent.port = standard_metadata.ingress_port;
            hdr.agent.pad = 0;
            hdr.agent.pad2 = 0;
            hdr.agent.bd = meta.bd;
            truncate(AGENT_BYTES);
        }
        // No replica goes back out of the port its original came in on.
        if (standard_metadata.instance_type == (bit<32>) InstanceType.REPLICATION &&
            standard_metadata.egress_port == standard_metadata.ingress_port) {
            mark_to_drop(standard_metadata);
        }
    }
}

control SnoopCompute(inout headers hdr, inout metadata meta) {
    apply {
        // Only a query made from a leave is rewritten.
        update_checksum(hdr.ra.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst, hdr.ra },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
        update_checksum(hdr.igmp.v2.isValid(),
            { hdr.igmp.v2.type, hdr.igmp.v2.max_resp, hdr.igmp.v2.group },
            hdr.igmp.v2.checksum, HashAlgorithm.csum16);
    }
}

control SnoopDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.agent);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ra);
        pkt.emit(hdr.igmp);
        pkt.emit(hdr.records);
    }
}

V1Switch(SnoopParser(), SnoopVerify(), SnoopIngress(), SnoopEgress(),
         SnoopCompute(), SnoopDeparser()) main;
