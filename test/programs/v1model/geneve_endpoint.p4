// A GENEVE tunnel endpoint on v1model. Tunnelled packets arrive over IPv4
// and UDP port 6081; the GENEVE header carries up to four TLV options,
// parsed into a header-union stack by option class (a security tag, a
// trace id, or any other option, kept opaque). The endpoint checks the
// virtual network against the port's tenant, enforces the security tag
// through a group policy table, and decapsulates; an inner frame whose
// trace option is set is logged and mirrored. Packets from local ports
// are encapsulated with the tag of their source group. Per-VNI state
// (packets and the last trace id) is kept in a register of structs.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> GENEVE_PORT = 6081;
const bit<16> CLASS_SECURITY = 0x0103;
const bit<16> CLASS_TRACE = 0x0104;
const bit<32> TRACE_SESSION = 77;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
type bit<24> vni_t;
type bit<16> group_t;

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

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

header geneve_h {
    bit<2>  version;
    bit<6>  opt_len;
    bit<1>  oam;
    bit<1>  critical;
    bit<6>  reserved;
    bit<16> protocol;
    vni_t   vni;
    bit<8>  reserved2;
}

// Option header and one word of data (the options this endpoint knows
// are one word long; other lengths are not parsed).
header sec_opt_h {
    bit<16> opt_class;
    bit<8>  type;
    bit<3>  flags;
    bit<5>  len;
    group_t group;
    bit<16> reserved;
}

header trace_opt_h {
    bit<16> opt_class;
    bit<8>  type;
    bit<3>  flags;
    bit<5>  len;
    bit<32> trace_id;
}

header other_opt_h {
    bit<16> opt_class;
    bit<8>  type;
    bit<3>  flags;
    bit<5>  len;
    bit<32> data;
}

header_union geneve_opt_u {
    sec_opt_h   sec;
    trace_opt_h trace;
    other_opt_h other;
}

struct headers {
    ethernet_h      outer_ethernet;
    ipv4_h          outer_ipv4;
    udp_h           outer_udp;
    geneve_h        geneve;
    geneve_opt_u[4] opts;
    ethernet_h      ethernet;
}

struct vni_state_t {
    bit<32> packets;
    bit<32> last_trace;
}

struct metadata {
    vni_t   vni;
    group_t src_group;
    group_t dst_group;
    bit<32> trace_id;
    bit<8>  opt_words;
    bool    traced;
    bool    tunnelled;
}

error {
    OptionTooLong
}

parser GeneveParser(packet_in pkt, out headers hdr, inout metadata meta,
                    inout standard_metadata_t standard_metadata) {
    state start {
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.ether_type) {
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.ihl, hdr.outer_ipv4.frag,
                          hdr.outer_ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dport) {
            GENEVE_PORT: parse_geneve;
            default: accept;
        }
    }
    state parse_geneve {
        pkt.extract(hdr.geneve);
        meta.tunnelled = true;
        meta.opt_words = (bit<8>) hdr.geneve.opt_len;
        transition select(hdr.geneve.opt_len) {
            0: parse_inner;
            default: parse_option;
        }
    }
    // Every option known here is two words: header and one data word.
    state parse_option {
        bit<16> opt_class = pkt.lookahead<bit<16>>();
        transition select(opt_class) {
            CLASS_SECURITY: parse_sec;
            CLASS_TRACE: parse_trace;
            default: parse_other;
        }
    }
    state parse_sec {
        pkt.extract(hdr.opts.next.sec);
        verify(hdr.opts.last.sec.len == 1, error.OptionTooLong);
        meta.src_group = hdr.opts.last.sec.group;
        transition next_option;
    }
    state parse_trace {
        pkt.extract(hdr.opts.next.trace);
        verify(hdr.opts.last.trace.len == 1, error.OptionTooLong);
        meta.trace_id = hdr.opts.last.trace.trace_id;
        meta.traced = true;
        transition next_option;
    }
    state parse_other {
        pkt.extract(hdr.opts.next.other);
        verify(hdr.opts.last.other.len == 1, error.OptionTooLong);
        transition next_option;
    }
    state next_option {
        meta.opt_words = meta.opt_words - 2;
        transition select(meta.opt_words) {
            0: parse_inner;
            default: parse_option;
        }
    }
    state parse_inner {
        pkt.extract(hdr.ethernet);
        transition accept;
    }
}

control GeneveVerify(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.outer_ipv4.isValid(),
            { hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.tos,
              hdr.outer_ipv4.total_len, hdr.outer_ipv4.id, hdr.outer_ipv4.flags,
              hdr.outer_ipv4.frag, hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
              hdr.outer_ipv4.src, hdr.outer_ipv4.dst },
            hdr.outer_ipv4.checksum, HashAlgorithm.csum16);
    }
}

// The later of two trace ids; ids wrap, so "later" is within half the
// number space.
bit<32> later(in bit<32> a, in bit<32> b) {
    bit<32> gap = b - a;
    if (gap != 0 && gap < 0x80000000) {
        return b;
    }
    return a;
}

control GeneveIngress(inout headers hdr, inout metadata meta,
                      inout standard_metadata_t standard_metadata) {
    register<vni_state_t, bit<12>>(4096) vni_state;
    direct_counter(CounterType.packets_and_bytes) policy_hits;

    action drop() {
        mark_to_drop(standard_metadata);
    }

    action tenant_vni(vni_t vni) {
        meta.vni = vni;
    }
    table port_tenant {
        key = {
            standard_metadata.ingress_port : exact;
            meta.tunnelled                 : exact;
        }
        actions = { tenant_vni; drop; }
        default_action = drop();
        size = 512;
    }

    action allow() {
    }
    action deny() {
        mark_to_drop(standard_metadata);
    }
    action trace() {
        meta.traced = true;
    }
    table group_policy {
        key = {
            meta.vni       : exact;
            meta.src_group : ternary;
            meta.dst_group : ternary;
        }
        actions = { allow; deny; trace; }
        default_action = deny();
        counters = policy_hits;
        size = 8192;
    }

    action to_port(bit<9> port, group_t group) {
        standard_metadata.egress_spec = port;
        meta.dst_group = group;
    }
    action to_tunnel(bit<9> port, ip4_t remote, ip4_t local, mac_t nh_mac,
                     group_t group) {
        standard_metadata.egress_spec = port;
        meta.dst_group = group;
        hdr.outer_ethernet.setValid();
        hdr.outer_ethernet.dst = nh_mac;
        hdr.outer_ethernet.ether_type = ETH_IPV4;
        hdr.outer_ipv4.setValid();
        hdr.outer_ipv4 = { 4, 5, 0, 16w0, 0, 2, 0, 64, PROTO_UDP, 0, local, remote };
        hdr.outer_udp.setValid();
        hdr.outer_udp.dport = GENEVE_PORT;
        hdr.outer_udp.checksum = 0;
        hdr.geneve.setValid();
        hdr.geneve.vni = meta.vni;
        hdr.geneve.opt_len = 2;
        hdr.geneve.protocol = 0x6558;
        hdr.opts[0].sec.setValid();
        hdr.opts[0].sec.opt_class = CLASS_SECURITY;
        hdr.opts[0].sec.len = 1;
        hdr.opts[0].sec.group = meta.src_group;
    }
    table inner_fib {
        key = {
            meta.vni         : exact;
            hdr.ethernet.dst : exact;
        }
        actions = { to_port; to_tunnel; drop; }
        default_action = drop();
        size = 65536;
    }

    action local_group(group_t group) {
        meta.src_group = group;
    }
    table source_group {
        key = {
            meta.vni         : exact;
            hdr.ethernet.src : exact;
        }
        actions = { local_group; }
        default_action = local_group((group_t) 0);
        size = 65536;
    }

    apply {
        if (standard_metadata.parser_error != error.NoError) {
            drop();
            exit;
        }
        if (!port_tenant.apply().hit) {
            exit;
        }
        if (meta.tunnelled) {
            if (hdr.geneve.vni != meta.vni) {
                drop();
                exit;
            }
        } else {
            source_group.apply();
        }
        switch (inner_fib.apply().action_run) {
            drop: { exit; }
            default: {}
        }
        switch (group_policy.apply().action_run) {
            deny: { exit; }
            allow:
            trace: {}
        }

        bit<12> slot = ((bit<24>) meta.vni)[11:0];
        vni_state_t state;
        vni_state.read(state, slot);
        state.packets = state.packets + 1;
        if (meta.traced) {
            state.last_trace = later(state.last_trace, meta.trace_id);
            log_msg("trace {} on vni {}", { meta.trace_id, meta.vni });
            clone(CloneType.I2E, TRACE_SESSION);
        }
        vni_state.write(slot, state);

        if (meta.tunnelled) {
            // Decapsulate: the inner frame leaves as it came.
            hdr.outer_ethernet.setInvalid();
            hdr.outer_ipv4.setInvalid();
            hdr.outer_udp.setInvalid();
            hdr.geneve.setInvalid();
            hdr.opts[0].sec.setInvalid();
            hdr.opts[0].trace.setInvalid();
            hdr.opts[0].other.setInvalid();
            hdr.opts[1].sec.setInvalid();
            hdr.opts[1].trace.setInvalid();
            hdr.opts[1].other.setInvalid();
            hdr.opts[2].sec.setInvalid();
            hdr.opts[2].trace.setInvalid();
            hdr.opts[2].other.setInvalid();
            hdr.opts[3].sec.setInvalid();
            hdr.opts[3].trace.setInvalid();
            hdr.opts[3].other.setInvalid();
        }
    }
}

control GeneveEgress(inout headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    apply {
        if (hdr.outer_udp.isValid() && hdr.geneve.isValid()) {
            // Lengths known only now: 14 inner Ethernet, 8 GENEVE, 8 option.
            hdr.outer_udp.sport = 49152 | (bit<16>) standard_metadata.ingress_port;
            hdr.outer_udp.len = (bit<16>) standard_metadata.packet_length + 8 + 8 + 8;
            hdr.outer_ipv4.total_len = hdr.outer_udp.len + 20;
        }
    }
}

control GeneveCompute(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.outer_ipv4.isValid(),
            { hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.tos,
              hdr.outer_ipv4.total_len, hdr.outer_ipv4.id, hdr.outer_ipv4.flags,
              hdr.outer_ipv4.frag, hdr.outer_ipv4.ttl, hdr.outer_ipv4.protocol,
              hdr.outer_ipv4.src, hdr.outer_ipv4.dst },
            hdr.outer_ipv4.checksum, HashAlgorithm.csum16);
    }
}

control GeneveDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.geneve);
        pkt.emit(hdr.opts);
        pkt.emit(hdr.ethernet);
    }
}

V1Switch(GeneveParser(), GeneveVerify(), GeneveIngress(), GeneveEgress(),
         GeneveCompute(), GeneveDeparser()) main;
