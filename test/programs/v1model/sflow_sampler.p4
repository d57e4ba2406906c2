// An sFlow-style sampling agent on a v1model switch. Frames are bridged by
// destination MAC (up to two VLAN tags are parsed) and, on every port the
// collector watches, sampled one in 2^k by a 32-bit hash of the flow and
// the arrival time compared with a per-port threshold. Each port keeps its
// sample pool (frames seen) and a sequence number in registers; a sample is
// sent to the agent as a digest with its flow key, and a token budget per
// port (signed: it may go below zero by a burst) keeps the digest rate in
// bounds. Every 2^n frames a port also sends a counter sample. Per-port
// frame and byte counters and drop counters back both samples.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_IPV6 = 0x86dd;
const bit<16> ETH_VLAN = 0x8100;
const bit<16> ETH_QINQ = 0x88a8;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<32> FLOW_RECEIVER = 1;
const bit<32> COUNTER_RECEIVER = 2;
const int<32> BUDGET_CAP = 64;

typedef bit<48>  mac_t;
typedef bit<32>  ip4_t;
typedef bit<128> ip6_t;
typedef bit<9>   port_t;

enum bit<8> FlowKind {
    L2   = 0,
    IPV4 = 4,
    IPV6 = 6
}

enum bit<4> AppClass {
    OTHER   = 0,
    WEB     = 1,
    DNS     = 2,
    STORAGE = 3,
    BULK    = 4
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

header ipv6_h {
    bit<4>  version;
    bit<8>  traffic_class;
    bit<20> flow_label;
    bit<16> payload_len;
    bit<8>  next_hdr;
    bit<8>  hop_limit;
    ip6_t   src;
    ip6_t   dst;
}

header ports_h {
    bit<16> sport;
    bit<16> dport;
}

struct headers {
    ethernet_h ethernet;
    vlan_h[2]  vlan;
    ipv4_h     ipv4;
    ipv6_h     ipv6;
    ports_h    ports;
}

struct flow_key_t {
    FlowKind kind;
    bit<12>  vid;
    bit<32>  src;
    bit<32>  dst;
    bit<8>   proto;
    bit<16>  sport;
    bit<16>  dport;
}

struct flow_sample_t {
    port_t     in_port;
    port_t     out_port;
    bit<8>     log2_rate;
    bit<32>    pool;
    bit<32>    seq;
    bit<32>    frame_len;
    AppClass   app;
    flow_key_t key;
}

struct counter_sample_t {
    port_t  port;
    bit<32> frames;
    bit<32> seq;
}

struct metadata {
    flow_key_t key;
    AppClass   app;
    bit<32>    threshold;
    bit<8>     log2_rate;
    bit<5>     poll_shift;
    bit<32>    sample_hash;
    bool       sample;
}

parser SamplerParser(packet_in pkt, out headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.key.kind = FlowKind.L2;
        transition select(hdr.ethernet.ether_type) {
            ETH_QINQ: parse_vlan;
            ETH_VLAN: parse_vlan;
            ETH_IPV4: parse_ipv4;
            ETH_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        meta.key.vid = hdr.vlan.last.vid;
        transition select(hdr.vlan.last.ether_type) {
            ETH_VLAN: parse_vlan;
            ETH_IPV4: parse_ipv4;
            ETH_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.key.kind = FlowKind.IPV4;
        meta.key.src = hdr.ipv4.src;
        meta.key.dst = hdr.ipv4.dst;
        meta.key.proto = hdr.ipv4.protocol;
        // Fragments after the first carry no ports.
        transition select(hdr.ipv4.frag, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.key.kind = FlowKind.IPV6;
        // The key keeps the low words of the v6 addresses: the agent has
        // the header bytes when it needs the rest.
        meta.key.src = hdr.ipv6.src[31:0];
        meta.key.dst = hdr.ipv6.dst[31:0];
        meta.key.proto = hdr.ipv6.next_hdr;
        transition select(hdr.ipv6.next_hdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.key.sport = hdr.ports.sport;
        meta.key.dport = hdr.ports.dport;
        transition accept;
    }
}

control SamplerVerify(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

// One in 2^log2_rate of a uniform 32-bit hash lies below this.
bit<32> threshold_for(in bit<8> log2_rate) {
    if (log2_rate == 0) {
        return 0xffffffff;
    }
    return 32w0xffffffff >> log2_rate;
}

// The per-port state of sampling: pool, sequence numbers and the budget.
control PortSampler(in port_t port, in bit<48> now, inout metadata meta,
                    in standard_metadata_t sm) {
    register<bit<32>, port_t>(512) sample_pool;
    register<bit<32>, port_t>(512) flow_seq;
    register<bit<32>, port_t>(512) counter_seq;
    register<int<32>, port_t>(512) budget;
    register<bit<48>, port_t>(512) last_refill;

    apply {
        bit<32> pool;
        sample_pool.read(pool, port);
        pool = pool + 1;
        sample_pool.write(port, pool);

        // Refill one token per 2^20 time units gone by, up to the cap.
        int<32> tokens;
        bit<48> then;
        budget.read(tokens, port);
        last_refill.read(then, port);
        bit<48> elapsed = now - then;
        if (elapsed[47:20] != 0) {
            tokens = tokens + (int<32>) (bit<32>) elapsed[47:20];
            if (tokens > BUDGET_CAP) {
                tokens = BUDGET_CAP;
            }
            last_refill.write(port, now);
        }

        if (meta.sample && tokens > 0) {
            bit<32> seq;
            flow_seq.read(seq, port);
            seq = seq + 1;
            flow_seq.write(port, seq);
            tokens = tokens - 1;
            digest<flow_sample_t>(FLOW_RECEIVER,
                { port, sm.egress_spec, meta.log2_rate, pool, seq,
                  sm.packet_length, meta.app, meta.key });
        } else if (meta.sample) {
            // Over budget: the sample is lost, and the debt shows when the
            // budget comes back.
            tokens = tokens |-| 1;
        }
        budget.write(port, tokens);

        bit<32> mask = ~(32w0xffffffff << meta.poll_shift);
        if (meta.poll_shift != 0 && (pool & mask) == 0) {
            bit<32> cseq;
            counter_seq.read(cseq, port);
            counter_seq.write(port, cseq + 1);
            digest<counter_sample_t>(COUNTER_RECEIVER, { port, pool, cseq + 1 });
        }
    }
}

control SamplerIngress(inout headers hdr, inout metadata meta,
                       inout standard_metadata_t standard_metadata) {
    counter<port_t>(512, CounterType.packets_and_bytes) rx_frames;
    counter<port_t>(512, CounterType.packets) rx_drops;
    direct_counter(CounterType.packets_and_bytes) bridged;
    PortSampler() sampler;

    action drop() {
        mark_to_drop(standard_metadata);
        rx_drops.count(standard_metadata.ingress_port);
    }
    action forward(port_t port) {
        standard_metadata.egress_spec = port;
    }
    action flood(bit<16> grp) {
        standard_metadata.mcast_grp = grp;
    }
    table bridge {
        key = {
            meta.key.vid     : exact;
            hdr.ethernet.dst : exact;
        }
        actions = { forward; flood; drop; }
        default_action = flood(1);
        counters = bridged;
        size = 16384;
    }

    action classify(AppClass app) {
        meta.app = app;
    }
    table app_class {
        key = {
            meta.key.proto : exact;
            meta.key.dport : range;
        }
        actions = { classify; NoAction; }
        const entries = {
            (PROTO_TCP, 80 .. 80)       : classify(AppClass.WEB);
            (PROTO_TCP, 443 .. 443)     : classify(AppClass.WEB);
            (PROTO_UDP, 53 .. 53)       : classify(AppClass.DNS);
            (PROTO_TCP, 3260 .. 3260)   : classify(AppClass.STORAGE);
            (PROTO_TCP, 2049 .. 2049)   : classify(AppClass.STORAGE);
            (PROTO_TCP, 5001 .. 5999)   : classify(AppClass.BULK);
        }
        default_action = classify(AppClass.OTHER);
    }

    action sample_at(bit<8> log2_rate, bit<5> poll_shift) {
        meta.log2_rate = log2_rate;
        meta.poll_shift = poll_shift;
        meta.threshold = threshold_for(log2_rate);
    }
    action not_watched() {
        meta.log2_rate = 0;
        meta.poll_shift = 0;
        meta.threshold = 0;
    }
    table sampling {
        key = {
            standard_metadata.ingress_port : exact;
            meta.key.kind                  : ternary;
        }
        actions = { sample_at; not_watched; }
        default_action = not_watched();
        size = 512;
    }

    apply {
        rx_frames.count(standard_metadata.ingress_port);
        if (standard_metadata.parser_error != error.NoError ||
            standard_metadata.checksum_error == 1) {
            drop();
            exit;
        }
        if (hdr.ipv4.isValid() && hdr.ipv4.ttl == 0) {
            drop();
            exit;
        }
        bridge.apply();
        switch (sampling.apply().action_run) {
            sample_at: {
                if (meta.key.kind != FlowKind.L2) {
                    app_class.apply();
                }
                // The arrival time spreads the samples of one flow; without
                // it a flow would be sampled always or never.
                hash(meta.sample_hash, HashAlgorithm.crc32, 32w0,
                     { meta.key.src, meta.key.dst, meta.key.proto,
                       meta.key.sport, meta.key.dport,
                       standard_metadata.ingress_global_timestamp },
                     64w0x100000000);
                meta.sample = meta.sample_hash <= meta.threshold;
                sampler.apply(standard_metadata.ingress_port,
                              standard_metadata.ingress_global_timestamp,
                              meta, standard_metadata);
            }
            not_watched: {}
        }
    }
}

control SamplerEgress(inout headers hdr, inout metadata meta,
                      inout standard_metadata_t standard_metadata) {
    counter<port_t>(512, CounterType.packets_and_bytes) tx_frames;

    apply {
        // A flooded frame does not go back where it came from.
        if (standard_metadata.egress_port == standard_metadata.ingress_port) {
            mark_to_drop(standard_metadata);
        } else {
            tx_frames.count(standard_metadata.egress_port);
        }
    }
}

control SamplerCompute(inout headers hdr, inout metadata meta) {
    apply {
        // Bridged frames leave with their IPv4 header as it came.
    }
}

control SamplerDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ports);
    }
}

V1Switch(SamplerParser(), SamplerVerify(), SamplerIngress(), SamplerEgress(),
         SamplerCompute(), SamplerDeparser()) main;
