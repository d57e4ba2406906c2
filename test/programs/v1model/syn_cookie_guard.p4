// SYN-flood guard in front of protected TCP services, on a v1model switch.
// While a service's SYN rate stays within its meter, SYNs pass. Beyond it,
// the switch answers each SYN from a source it has not seen prove itself
// with a SYN-ACK whose sequence number is a cookie (a keyed hash of the
// connection); a client that echoes the cookie in its ACK is entered in a
// two-hash Bloom filter of proven sources and reset, so that its retry goes
// through. TCP options are parsed into a stack of option unions by peeking
// at each option's kind; the challenge carries one MSS option clamped to
// what the service accepts. Challenged packets are sampled to an analyser,
// and every newly proven source is reported to the control plane.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<6>  TCP_SYN = 0x02;
const bit<6>  TCP_ACK = 0x10;
const bit<6>  TCP_RST = 0x04;
const bit<32> BLOOM_CELLS = 65536;
const bit<8>  FL_SAMPLE = 2;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<9>  port_t;

enum bit<8> Verdict {
    PASS      = 0,
    CHALLENGE = 1,
    PROVEN    = 2,
    DROP      = 3
}

error { BadIpv4, BadTcpOffset, TooManyOptions }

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
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    ip4_t   src;
    ip4_t   dst;
}

header ipv4_options_h {
    varbit<320> data;
}

header tcp_h {
    bit<16> sport;
    bit<16> dport;
    bit<32> seq;
    bit<32> ack;
    bit<4>  data_offset;
    bit<6>  reserved;
    bit<6>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgent;
}

header opt_kind_h  { bit<8> kind; }
header opt_mss_h   { bit<8> kind; bit<8> len; bit<16> mss; }
header opt_ws_h    { bit<8> kind; bit<8> len; bit<8> shift; }
header opt_ts_h    { bit<8> kind; bit<8> len; bit<32> tsval; bit<32> tsecr; }
header opt_other_h { bit<8> kind; bit<8> len; varbit<304> data; }

header_union tcp_option_u {
    opt_kind_h  single;
    opt_mss_h   mss;
    opt_ws_h    ws;
    opt_ts_h    ts;
    opt_other_h other;
}

struct option_head_t {
    bit<8> kind;
    bit<8> len;
}

struct headers_t {
    ethernet_h      ethernet;
    ipv4_h          ipv4;
    ipv4_options_h  ipv4_options;
    tcp_h           tcp;
    opt_mss_h       challenge_mss;
    tcp_option_u[8] tcp_opts;
}

struct proven_source_t {
    ip4_t   src;
    bit<16> service;
    port_t  port;
}

struct metadata_t {
    bit<16> option_bytes;
    @field_list(FL_SAMPLE) Verdict verdict;
    @field_list(FL_SAMPLE) bit<16> service;
    bit<16> mss_limit;
    bit<32> cookie;
    bit<32> bloom_a;
    bit<32> bloom_b;
    bit<2>  syn_color;
    bit<16> tcp_len;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.version == 4 && hdr.ipv4.ihl >= 5, error.BadIpv4);
        pkt.extract(hdr.ipv4_options, ((bit<32>)hdr.ipv4.ihl - 5) * 32);
        transition select(hdr.ipv4.frag_offset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.data_offset >= 5, error.BadTcpOffset);
        meta.option_bytes = ((bit<16>)hdr.tcp.data_offset - 5) << 2;
        transition parse_options;
    }
    state parse_options {
        transition select(meta.option_bytes, pkt.lookahead<bit<8>>()) {
            (0, _): accept;
            (_, 0): parse_end;
            (_, 1): parse_single;
            (_, 2): parse_mss;
            (_, 3): parse_ws;
            (_, 8): parse_ts;
            default: parse_other;
        }
    }
    state parse_end {
        // What follows the end-of-options mark is padding, left in the
        // payload.
        pkt.extract(hdr.tcp_opts.next.single);
        transition accept;
    }
    state parse_single {
        pkt.extract(hdr.tcp_opts.next.single);
        meta.option_bytes = meta.option_bytes - 1;
        transition parse_options;
    }
    state parse_mss {
        pkt.extract(hdr.tcp_opts.next.mss);
        meta.option_bytes = meta.option_bytes - 4;
        transition parse_options;
    }
    state parse_ws {
        pkt.extract(hdr.tcp_opts.next.ws);
        meta.option_bytes = meta.option_bytes - 3;
        transition parse_options;
    }
    state parse_ts {
        pkt.extract(hdr.tcp_opts.next.ts);
        meta.option_bytes = meta.option_bytes - 10;
        transition parse_options;
    }
    state parse_other {
        option_head_t head = pkt.lookahead<option_head_t>();
        verify(head.len >= 2 && (bit<16>)head.len <= meta.option_bytes,
               error.TooManyOptions);
        pkt.extract(hdr.tcp_opts.next.other, ((bit<32>)head.len - 2) * 8);
        meta.option_bytes = meta.option_bytes - (bit<16>)head.len;
        transition parse_options;
    }
}

control GuardVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4_options },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

// The cookie binds the connection and the current secret, so that an ACK
// proves the client saw this switch's SYN-ACK.
control Cookie(in headers_t hdr, in bit<32> secret, out bit<32> cookie) {
    apply {
        hash(cookie, HashAlgorithm.crc32, 32w0,
             { hdr.ipv4.src, hdr.ipv4.dst, hdr.tcp.sport, hdr.tcp.dport, secret },
             64w0x100000000);
    }
}

void swap_endpoints(inout headers_t hdr) {
    mac_t m = hdr.ethernet.src;
    hdr.ethernet.src = hdr.ethernet.dst;
    hdr.ethernet.dst = m;
    ip4_t a = hdr.ipv4.src;
    hdr.ipv4.src = hdr.ipv4.dst;
    hdr.ipv4.dst = a;
    bit<16> p = hdr.tcp.sport;
    hdr.tcp.sport = hdr.tcp.dport;
    hdr.tcp.dport = p;
}

// The challenge answers with its own options only; the client's MSS is
// kept to be clamped.
void forget_option(inout tcp_option_u option, inout bit<16> offered) {
    if (option.mss.isValid()) {
        offered = option.mss.mss;
    }
    option.single.setInvalid();
    option.mss.setInvalid();
    option.ws.setInvalid();
    option.ts.setInvalid();
    option.other.setInvalid();
}

bit<16> clamp(in bit<16> offered, in bit<16> limit) {
    if (offered == 0 || offered > limit) {
        return limit;
    }
    return offered;
}

control GuardIngress(inout headers_t hdr, inout metadata_t meta,
                     inout standard_metadata_t std) {
    direct_meter<bit<2>>(MeterType.packets) syn_rate;
    direct_counter(CounterType.packets_and_bytes) route_stats;
    counter<bit<8>>(4, CounterType.packets) verdicts;
    register<bit<1>, bit<32>>(BLOOM_CELLS) bloom_a;
    register<bit<1>, bit<32>>(BLOOM_CELLS) bloom_b;
    register<bit<32>, bit<1>>(2) secrets;
    Cookie() cookie_of;

    action protect(bit<16> service, bit<16> mss_limit) {
        syn_rate.read(meta.syn_color);
        meta.service = service;
        meta.mss_limit = mss_limit;
    }

    action unprotected() {
        meta.service = 0;
    }

    table protected_services {
        key = {
            hdr.ipv4.dst: lpm;
            hdr.tcp.dport: range;
        }
        actions = { protect; unprotected; }
        default_action = unprotected();
        meters = syn_rate;
        size = 1024;
    }

    action route(mac_t dmac, mac_t smac, port_t port) {
        hdr.ethernet.dst = dmac;
        hdr.ethernet.src = smac;
        std.egress_spec = port;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        route_stats.count();
    }

    action no_route() {
        mark_to_drop(std);
        route_stats.count();
    }

    table routes {
        key = { hdr.ipv4.dst: lpm; }
        actions = { route; no_route; }
        default_action = no_route();
        counters = route_stats;
        size = 4096;
    }

    action sample(bit<32> session) {
        clone_preserving_field_list(CloneType.I2E, session, FL_SAMPLE);
    }

    table sampling {
        key = { meta.verdict: exact; std.ingress_port: ternary; }
        actions = { sample; NoAction; }
        default_action = NoAction();
        const entries = {
            (Verdict.PROVEN, _): sample(7);
        }
        size = 16;
    }

    action challenge(in bit<32> cookie) {
        swap_endpoints(hdr);
        hdr.tcp.ack = hdr.tcp.seq + 1;
        hdr.tcp.seq = cookie;
        hdr.tcp.flags = TCP_SYN | TCP_ACK;
        hdr.tcp.window = 0;
        hdr.tcp.urgent = 0;
        hdr.tcp.data_offset = 6;
        bit<16> offered = 0;
        forget_option(hdr.tcp_opts[0], offered);
        forget_option(hdr.tcp_opts[1], offered);
        forget_option(hdr.tcp_opts[2], offered);
        forget_option(hdr.tcp_opts[3], offered);
        forget_option(hdr.tcp_opts[4], offered);
        forget_option(hdr.tcp_opts[5], offered);
        forget_option(hdr.tcp_opts[6], offered);
        forget_option(hdr.tcp_opts[7], offered);
        hdr.challenge_mss.setValid();
        hdr.challenge_mss = { 2, 4, clamp(offered, meta.mss_limit) };
        hdr.ipv4_options.setInvalid();
        hdr.ipv4.ihl = 5;
        hdr.ipv4.total_len = 44;
        hdr.ipv4.ttl = 64;
        std.egress_spec = std.ingress_port;
    }

    action reset_proven() {
        swap_endpoints(hdr);
        hdr.tcp.seq = hdr.tcp.ack;
        hdr.tcp.ack = 0;
        hdr.tcp.flags = TCP_RST;
        std.egress_spec = std.ingress_port;
    }

    apply {
        meta.verdict = Verdict.PASS;
        if (!hdr.tcp.isValid()) {
            if (hdr.ipv4.isValid()) {
                routes.apply();
            }
            exit;
        }
        if (std.parser_error != error.NoError || std.checksum_error == 1) {
            meta.verdict = Verdict.DROP;
        } else if (protected_services.apply().hit) {
            bit<32> secret;
            secrets.read(secret, (bit<1>)(std.ingress_global_timestamp[40:40]));
            bit<32> expected;
            cookie_of.apply(hdr, secret, expected);
            hash(meta.bloom_a, HashAlgorithm.crc16, 32w0, { hdr.ipv4.src }, BLOOM_CELLS);
            hash(meta.bloom_b, HashAlgorithm.crc32, 32w0, { hdr.ipv4.src, meta.service },
                 BLOOM_CELLS);
            bit<1> seen_a;
            bit<1> seen_b;
            bloom_a.read(seen_a, meta.bloom_a);
            bloom_b.read(seen_b, meta.bloom_b);
            bool proven = (seen_a & seen_b) == 1;
            bit<6> kind = hdr.tcp.flags & (TCP_SYN | TCP_ACK | TCP_RST);
            if (kind == TCP_SYN && !proven && meta.syn_color != 0) {
                meta.verdict = Verdict.CHALLENGE;
                challenge(expected);
            } else if (kind == TCP_ACK && !proven && hdr.tcp.ack - 1 == expected) {
                meta.verdict = Verdict.PROVEN;
                bloom_a.write(meta.bloom_a, 1);
                bloom_b.write(meta.bloom_b, 1);
                digest<proven_source_t>(1, { hdr.ipv4.src, meta.service, std.ingress_port });
                reset_proven();
            } else if (kind == TCP_ACK && !proven) {
                meta.verdict = Verdict.DROP;
            }
        }
        verdicts.count((bit<8>)meta.verdict);
        sampling.apply();
        switch (meta.verdict) {
            Verdict.DROP: { mark_to_drop(std); }
            Verdict.PASS: { routes.apply(); }
            default: {}
        }
    }
}

control GuardEgress(inout headers_t hdr, inout metadata_t meta,
                    inout standard_metadata_t std) {
    apply {
        // The analyser gets the headers only.
        if (std.instance_type == 1) {
            truncate(64);
        }
        meta.tcp_len = hdr.ipv4.total_len - ((bit<16>)hdr.ipv4.ihl << 2);
    }
}

control GuardCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4_options },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
        update_checksum_with_payload(hdr.tcp.isValid(),
            { hdr.ipv4.src, hdr.ipv4.dst, 8w0, hdr.ipv4.protocol, meta.tcp_len,
              hdr.tcp.sport, hdr.tcp.dport, hdr.tcp.seq, hdr.tcp.ack,
              hdr.tcp.data_offset, hdr.tcp.reserved, hdr.tcp.flags,
              hdr.tcp.window, 16w0, hdr.tcp.urgent, hdr.challenge_mss,
              hdr.tcp_opts },
            hdr.tcp.checksum, HashAlgorithm.csum16);
    }
}

control GuardDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv4_options);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.challenge_mss);
        pkt.emit(hdr.tcp_opts);
    }
}

V1Switch(GuardParser(), GuardVerify(), GuardIngress(), GuardEgress(),
         GuardCompute(), GuardDeparser()) main;
