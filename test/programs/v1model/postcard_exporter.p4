// Postcard telemetry on a v1model switch: ingress routes IPv4, hashes
// each flow with several algorithms, and samples watched flows, either
// every n-th packet (a per-bucket counter updated atomically) or at
// random. A sampled packet is cloned to egress with its flow metadata;
// egress turns the clone into a postcard to the collector (report
// Ethernet/IPv4/UDP and the postcard record in front of the original
// headers, cut to a fixed length) and forwards the original unchanged
// but for its source MAC.
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<32> POSTCARD_SESSION = 250;
const bit<16> POSTCARD_PORT = 32766;
const bit<32> INNER_BYTES = 64;
const bit<8>  FL_POSTCARD = 1;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<9>  port_t;

enum bit<32> InstanceType {
    NORMAL        = 0,
    INGRESS_CLONE = 1,
    EGRESS_CLONE  = 2,
    REPLICA       = 5
}

enum bit<8> Reason {
    NONE     = 0,
    WATCHED  = 1,
    RANDOM   = 2,
    TTL_LOW  = 3
}

error { BadIpv4Header }

header ethernet_h {
    mac_t     dst;
    mac_t     src;
    bit<16>   ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header l4_h {
    bit<16> sport;
    bit<16> dport;
}

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

header postcard_h {
    bit<4>  version;
    bit<4>  reason;
    bit<8>  switch_id;
    bit<16> sequence;
    bit<32> flow_hash;
    bit<16> flow_id;
    bit<7>  pad0;
    port_t  ingress_port;
    bit<7>  pad1;
    port_t  egress_port;
    bit<13> pad2;
    bit<19> enq_qdepth;
    bit<32> deq_timedelta;
    bit<48> ingress_ts;
    bit<48> egress_ts;
}

struct headers_t {
    ethernet_h report_eth;
    ipv4_h     report_ipv4;
    udp_h      report_udp;
    postcard_h postcard;
    ethernet_h ethernet;
    ipv4_h     ipv4;
    l4_h       l4;
}

struct metadata_t {
    @field_list(FL_POSTCARD) bit<32> flow_hash;
    @field_list(FL_POSTCARD) bit<16> flow_id;
    @field_list(FL_POSTCARD) port_t  orig_ingress_port;
    @field_list(FL_POSTCARD) bit<48> ingress_ts;
    @field_list(FL_POSTCARD) Reason  reason;
    bit<16> bucket;
    bit<16> sample_every;
    bit<16> sample_draw;
    bit<16> ecmp_salt;
    bool    sampled;
}

parser PostcardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                      inout standard_metadata_t std) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4 && hdr.ipv4.ihl >= 5, error.BadIpv4Header);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag_offset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_l4;
            (5, 0, PROTO_UDP): parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

control PostcardVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
              hdr.ipv4.total_len, hdr.ipv4.id, hdr.ipv4.flags,
              hdr.ipv4.frag_offset, hdr.ipv4.ttl, hdr.ipv4.protocol,
              hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control PostcardIngress(inout headers_t hdr, inout metadata_t meta,
                        inout standard_metadata_t std) {
    register<bit<16>>(4096) sample_countdown;
    counter(64, CounterType.packets_and_bytes) reason_stats;
    direct_counter(CounterType.packets) route_hits;

    action drop() {
        mark_to_drop(std);
    }

    action set_nexthop(mac_t dmac, port_t port) {
        hdr.ethernet.dst = dmac;
        std.egress_spec = port;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        route_hits.count();
    }

    action route_miss() {
        mark_to_drop(std);
        route_hits.count();
    }

    table ipv4_routes {
        key = { hdr.ipv4.dst: lpm; }
        actions = { set_nexthop; route_miss; }
        default_action = route_miss();
        counters = route_hits;
        size = 8192;
    }

    action watch_every(bit<16> every) {
        meta.reason = Reason.WATCHED;
        meta.sample_every = every;
    }

    action watch_random(bit<16> threshold) {
        meta.reason = Reason.RANDOM;
        random(meta.sample_draw, 16w0, 16w0xffff);
        meta.sampled = meta.sample_draw < threshold;
    }

    action not_watched() {
        meta.reason = Reason.NONE;
    }

    table watchlist {
        key = {
            hdr.ipv4.src: ternary;
            hdr.ipv4.dst: ternary;
            hdr.ipv4.protocol: ternary;
            hdr.l4.dport: range;
        }
        actions = { watch_every; watch_random; not_watched; }
        default_action = not_watched();
        size = 512;
    }

    action hash_flow() {
        hash(meta.flow_hash, HashAlgorithm.crc32, 32w0,
             { hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol,
               hdr.l4.sport, hdr.l4.dport }, 33w0x100000000);
        hash(meta.flow_id, HashAlgorithm.crc16, 16w0,
             { hdr.ipv4.src, hdr.ipv4.dst, hdr.l4.sport, hdr.l4.dport }, 32w65536);
        hash(meta.bucket, HashAlgorithm.xor16, 16w0,
             { meta.flow_hash }, 32w4096);
        hash(meta.ecmp_salt, HashAlgorithm.identity, 16w0,
             { hdr.ipv4.dscp, hdr.ipv4.ecn, hdr.ipv4.ttl }, 32w0);
    }

    apply {
        if (!hdr.ipv4.isValid() || std.parser_error != error.NoError) {
            drop();
            exit;
        }
        assume(hdr.ipv4.ihl >= 5);
        meta.orig_ingress_port = std.ingress_port;
        meta.ingress_ts = std.ingress_global_timestamp;
        meta.sampled = false;
        if (hdr.ipv4.ttl <= 1) {
            meta.reason = Reason.TTL_LOW;
            meta.sampled = true;
            drop();
        } else {
            ipv4_routes.apply();
        }
        hash_flow();
        if (meta.reason == Reason.NONE) {
            switch (watchlist.apply().action_run) {
                watch_every: {
                    @atomic {
                        bit<16> left;
                        sample_countdown.read(left, (bit<32>)meta.bucket);
                        if (left == 0) {
                            meta.sampled = true;
                            left = meta.sample_every;
                        } else {
                            left = left - 1;
                        }
                        sample_countdown.write((bit<32>)meta.bucket, left);
                    }
                }
                default: {}
            }
        }
        if (meta.sampled) {
            assert(meta.reason != Reason.NONE);
            reason_stats.count((bit<32>)(bit<8>)meta.reason);
            log_msg("postcard for flow {} reason {}", { meta.flow_hash, meta.reason });
            clone_preserving_field_list(CloneType.I2E, POSTCARD_SESSION, FL_POSTCARD);
        }
    }
}

control PostcardEgress(inout headers_t hdr, inout metadata_t meta,
                       inout standard_metadata_t std) {
    register<bit<16>>(16) collector_sequence;

    action set_source_mac(mac_t smac) {
        hdr.ethernet.src = smac;
    }

    table port_mac {
        key = { std.egress_port: exact; }
        actions = { set_source_mac; NoAction; }
        default_action = NoAction();
        size = 512;
    }

    action to_collector(bit<4> slot, mac_t smac, mac_t dmac, ip4_t src, ip4_t dst,
                        bit<8> switch_id) {
        hdr.report_eth.setValid();
        hdr.report_eth = { dmac, smac, ETHERTYPE_IPV4 };
        hdr.report_ipv4.setValid();
        hdr.report_ipv4.version = 4;
        hdr.report_ipv4.ihl = 5;
        hdr.report_ipv4.dscp = 46;
        hdr.report_ipv4.ecn = 0;
        hdr.report_ipv4.id = meta.flow_id;
        hdr.report_ipv4.flags = 2;
        hdr.report_ipv4.frag_offset = 0;
        hdr.report_ipv4.ttl = 64;
        hdr.report_ipv4.protocol = PROTO_UDP;
        hdr.report_ipv4.src = src;
        hdr.report_ipv4.dst = dst;
        hdr.report_udp.setValid();
        hdr.report_udp.sport = meta.flow_id | 16w0xc000;
        hdr.report_udp.dport = POSTCARD_PORT;
        hdr.report_udp.checksum = 0;
        hdr.postcard.setValid();
        hdr.postcard.version = 1;
        hdr.postcard.reason = ((bit<8>)meta.reason)[3:0];
        hdr.postcard.switch_id = switch_id;
        hdr.postcard.flow_hash = meta.flow_hash;
        hdr.postcard.flow_id = meta.flow_id;
        hdr.postcard.pad0 = 0;
        hdr.postcard.ingress_port = meta.orig_ingress_port;
        hdr.postcard.pad1 = 0;
        hdr.postcard.egress_port = std.egress_port;
        hdr.postcard.pad2 = 0;
        hdr.postcard.enq_qdepth = std.enq_qdepth;
        hdr.postcard.deq_timedelta = std.deq_timedelta;
        hdr.postcard.ingress_ts = meta.ingress_ts;
        hdr.postcard.egress_ts = std.egress_global_timestamp;
        @atomic {
            bit<16> seq;
            collector_sequence.read(seq, (bit<32>)slot);
            hdr.postcard.sequence = seq;
            collector_sequence.write((bit<32>)slot, seq + 1);
        }
    }

    table collector {
        key = { meta.reason: exact; }
        actions = { to_collector; NoAction; }
        default_action = NoAction();
        size = 8;
    }

    apply {
        InstanceType kind = (InstanceType)std.instance_type;
        if (kind == InstanceType.INGRESS_CLONE) {
            if (collector.apply().hit) {
                // The report carries at most INNER_BYTES of the original.
                bit<32> inner = std.packet_length > INNER_BYTES ? INNER_BYTES
                                                                : std.packet_length;
                bit<16> report_len = (bit<16>)inner + 16w62;
                hdr.report_ipv4.total_len = report_len;
                hdr.report_udp.len = report_len - 20;
                truncate(inner + 76);
            } else {
                mark_to_drop(std);
            }
        } else if (kind == InstanceType.NORMAL) {
            port_mac.apply();
        }
    }
}

control PostcardCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
              hdr.ipv4.total_len, hdr.ipv4.id, hdr.ipv4.flags,
              hdr.ipv4.frag_offset, hdr.ipv4.ttl, hdr.ipv4.protocol,
              hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
        update_checksum(hdr.report_ipv4.isValid(),
            { hdr.report_ipv4.version, hdr.report_ipv4.ihl, hdr.report_ipv4.dscp,
              hdr.report_ipv4.ecn, hdr.report_ipv4.total_len, hdr.report_ipv4.id,
              hdr.report_ipv4.flags, hdr.report_ipv4.frag_offset,
              hdr.report_ipv4.ttl, hdr.report_ipv4.protocol,
              hdr.report_ipv4.src, hdr.report_ipv4.dst },
            hdr.report_ipv4.checksum, HashAlgorithm.csum16);
    }
}

control PostcardDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.report_eth);
        pkt.emit(hdr.report_ipv4);
        pkt.emit(hdr.report_udp);
        pkt.emit(hdr.postcard);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

V1Switch(PostcardParser(), PostcardVerify(), PostcardIngress(), PostcardEgress(),
         PostcardCompute(), PostcardDeparser()) main;
