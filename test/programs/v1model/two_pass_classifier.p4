// A two-pass traffic classifier on v1model. The first pass looks at the
// outer headers only: it decides the tenant from the port and the
// outer VLAN, and for tunnelled traffic (VXLAN on one of the configured
// UDP ports) it learns the tunnel's virtual network. A packet that needs
// the inner headers is resubmitted with the tenant and the first pass's
// verdict kept in metadata; the second pass classifies on the inner flow
// and picks the queue. Packets whose inner flow is encapsulated again
// (nested tunnels) are decapsulated once and recirculated. UDP checksums
// over the payload are checked and rewritten; bad ones go to a counter.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_IPV6 = 0x86dd;
const bit<16> ETH_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<32> PKT_RESUBMIT = 6;

const bit<8> KEEP_VERDICT = 1;
const bit<8> KEEP_TENANT = 2;

typedef bit<48> mac_t;
typedef bit<9>  port_t;
typedef bit<24> vni_t;

error {
    BadIpVersion,
    OptionsNotSupported
}

enum bit<4> Verdict {
    PASS    = 0,
    INSPECT = 1,
    DECAP   = 2,
    DENY    = 3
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
    bit<32> src;
    bit<32> dst;
}

header ipv6_h {
    bit<4>   version;
    bit<8>   traffic_class;
    bit<20>  flow_label;
    bit<16>  payload_len;
    bit<8>   next_hdr;
    bit<8>   hop_limit;
    bit<128> src;
    bit<128> dst;
}

header_union ip_u {
    ipv4_h v4;
    ipv6_h v6;
}

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

header tcp_ports_h {
    bit<16> sport;
    bit<16> dport;
}

header vxlan_h {
    bit<8>  flags;
    bit<24> reserved;
    vni_t   vni;
    bit<8>  reserved2;
}

struct headers {
    ethernet_h  ethernet;
    vlan_h      vlan;
    ip_u        outer_ip;
    udp_h       outer_udp;
    vxlan_h     vxlan;
    ethernet_h  inner_ethernet;
    ipv4_h      inner_ipv4;
    udp_h       inner_udp;
    tcp_ports_h inner_tcp;
}

struct metadata {
    @field_list(KEEP_VERDICT, KEEP_TENANT)
    bit<16> tenant;
    @field_list(KEEP_VERDICT)
    Verdict verdict;
    @field_list(KEEP_VERDICT)
    vni_t   vni;
    bit<16> inner_sport;
    bit<16> inner_dport;
    bit<8>  inner_proto;
    bit<3>  queue;
}

// The inner frame of a tunnel; shared by both passes.
parser InnerParser(packet_in pkt, inout headers hdr, inout metadata meta) {
    state start {
        pkt.extract(hdr.inner_ethernet);
        transition select(hdr.inner_ethernet.ether_type) {
            ETH_IPV4: inner_ipv4;
            default: accept;
        }
    }
    state inner_ipv4 {
        pkt.extract(hdr.inner_ipv4);
        meta.inner_proto = hdr.inner_ipv4.protocol;
        transition select(hdr.inner_ipv4.protocol) {
            PROTO_UDP: inner_udp;
            PROTO_TCP: inner_tcp;
            default: accept;
        }
    }
    state inner_udp {
        pkt.extract(hdr.inner_udp);
        meta.inner_sport = hdr.inner_udp.sport;
        meta.inner_dport = hdr.inner_udp.dport;
        transition accept;
    }
    state inner_tcp {
        pkt.extract(hdr.inner_tcp);
        meta.inner_sport = hdr.inner_tcp.sport;
        meta.inner_dport = hdr.inner_tcp.dport;
        transition accept;
    }
}

parser ClassParser(packet_in pkt, out headers hdr, inout metadata meta,
                   inout standard_metadata_t standard_metadata) {
    value_set<bit<16>>(4) vxlan_ports;
    InnerParser() inner;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETH_VLAN: parse_vlan;
            ETH_IPV4: parse_ip;
            ETH_IPV6: parse_ip;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.ether_type) {
            ETH_IPV4: parse_ip;
            ETH_IPV6: parse_ip;
            default: accept;
        }
    }
    // The version nibble, not the EtherType, decides the header.
    state parse_ip {
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_v4;
            6: parse_v6;
            default: reject_version;
        }
    }
    state reject_version {
        verify(false, error.BadIpVersion);
        transition reject;
    }
    state parse_v4 {
        pkt.extract(hdr.outer_ip.v4);
        verify(hdr.outer_ip.v4.ihl == 5, error.OptionsNotSupported);
        transition select(hdr.outer_ip.v4.frag, hdr.outer_ip.v4.protocol) {
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_v6 {
        pkt.extract(hdr.outer_ip.v6);
        transition select(hdr.outer_ip.v6.next_hdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dport) {
            vxlan_ports: parse_vxlan;
            default: accept;
        }
    }
    state parse_vxlan {
        pkt.extract(hdr.vxlan);
        transition select(hdr.vxlan.flags & 0x08) {
            0x08: parse_inner;
            default: accept;
        }
    }
    state parse_inner {
        inner.apply(pkt, hdr, meta);
        transition accept;
    }
}

control ClassVerify(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.outer_ip.v4.isValid(),
            { hdr.outer_ip.v4.version, hdr.outer_ip.v4.ihl, hdr.outer_ip.v4.tos,
              hdr.outer_ip.v4.total_len, hdr.outer_ip.v4.id,
              hdr.outer_ip.v4.flags, hdr.outer_ip.v4.frag, hdr.outer_ip.v4.ttl,
              hdr.outer_ip.v4.protocol, hdr.outer_ip.v4.src,
              hdr.outer_ip.v4.dst },
            hdr.outer_ip.v4.checksum, HashAlgorithm.csum16);
        // A zero UDP checksum over IPv4 means "not computed".
        verify_checksum_with_payload(
            hdr.inner_udp.isValid() && hdr.inner_udp.checksum != 0,
            { hdr.inner_ipv4.src, hdr.inner_ipv4.dst, 8w0,
              hdr.inner_ipv4.protocol, hdr.inner_udp.len,
              hdr.inner_udp.sport, hdr.inner_udp.dport, hdr.inner_udp.len },
            hdr.inner_udp.checksum, HashAlgorithm.csum16);
    }
}

control ClassIngress(inout headers hdr, inout metadata meta,
                     inout standard_metadata_t standard_metadata) {
    counter<bit<8>>(16, CounterType.packets) pass_counts;
    counter<bit<16>>(1024, CounterType.packets_and_bytes) tenant_bytes;
    direct_counter(CounterType.packets) inner_hits;

    action drop() {
        mark_to_drop(standard_metadata);
    }

    // First pass.
    action set_tenant(bit<16> tenant, Verdict verdict) {
        meta.tenant = tenant;
        meta.verdict = verdict;
    }
    table tenant_of {
        key = {
            standard_metadata.ingress_port : exact;
            hdr.vlan.vid                   : ternary;
            hdr.vxlan.isValid()            : exact;
        }
        actions = { set_tenant; drop; }
        default_action = drop();
        size = 2048;
    }

    action learn_vni() {
        meta.vni = hdr.vxlan.vni;
        meta.verdict = Verdict.INSPECT;
    }
    action decap_nested() {
        meta.verdict = Verdict.DECAP;
    }
    table tunnel {
        key = {
            meta.tenant   : exact;
            hdr.vxlan.vni : exact;
        }
        actions = { learn_vni; decap_nested; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    // Second pass: the inner flow, per tenant and VNI.
    action queue_of(bit<3> queue) {
        meta.queue = queue;
    }
    action deny() {
        meta.verdict = Verdict.DENY;
        drop();
    }
    table inner_flow {
        key = {
            meta.tenant      : exact;
            meta.vni         : exact;
            meta.inner_proto : ternary;
            meta.inner_dport : range;
        }
        actions = { queue_of; deny; }
        default_action = queue_of(0);
        counters = inner_hits;
        size = 4096;
    }

    action out_port(port_t port) {
        standard_metadata.egress_spec = port;
    }
    table forward {
        key = {
            meta.tenant : exact;
            meta.queue  : exact;
        }
        actions = { out_port; drop; }
        default_action = drop();
        size = 8192;
    }

    apply {
        if (standard_metadata.parser_error != error.NoError) {
            pass_counts.count(15);
            drop();
            exit;
        }
        if (standard_metadata.instance_type == PKT_RESUBMIT) {
            pass_counts.count(2);
            switch (inner_flow.apply().action_run) {
                deny: { exit; }
                queue_of: {}
            }
        } else {
            pass_counts.count((bit<8>) standard_metadata.instance_type[3:0]);
            switch (tenant_of.apply().action_run) {
                drop: { exit; }
                default: {}
            }
            if (hdr.vxlan.isValid()) {
                switch (tunnel.apply().action_run) {
                    learn_vni: {
                        // The inner headers are parsed already; the second
                        // pass needs only the verdict and the VNI.
                        resubmit_preserving_field_list(KEEP_VERDICT);
                        exit;
                    }
                    decap_nested: {
                        hdr.ethernet = hdr.inner_ethernet;
                        hdr.inner_ethernet.setInvalid();
                        hdr.vlan.setInvalid();
                        hdr.outer_ip.v4.setInvalid();
                        hdr.outer_ip.v6.setInvalid();
                        hdr.outer_udp.setInvalid();
                        hdr.vxlan.setInvalid();
                        recirculate_preserving_field_list(KEEP_TENANT);
                    }
                    NoAction: {}
                }
            }
        }
        tenant_bytes.count((bit<16>) meta.tenant[9:0]);
        forward.apply();
    }
}

control ClassEgress(inout headers hdr, inout metadata meta,
                    inout standard_metadata_t standard_metadata) {
    apply {
        if (hdr.outer_ip.v4.isValid()) {
            hdr.outer_ip.v4.tos = (bit<8>) meta.queue << 5;
        } else if (hdr.outer_ip.v6.isValid()) {
            hdr.outer_ip.v6.traffic_class = 5w0 ++ meta.queue;
        }
    }
}

control ClassCompute(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.outer_ip.v4.isValid(),
            { hdr.outer_ip.v4.version, hdr.outer_ip.v4.ihl, hdr.outer_ip.v4.tos,
              hdr.outer_ip.v4.total_len, hdr.outer_ip.v4.id,
              hdr.outer_ip.v4.flags, hdr.outer_ip.v4.frag, hdr.outer_ip.v4.ttl,
              hdr.outer_ip.v4.protocol, hdr.outer_ip.v4.src,
              hdr.outer_ip.v4.dst },
            hdr.outer_ip.v4.checksum, HashAlgorithm.csum16);
        update_checksum_with_payload(
            hdr.inner_udp.isValid() && hdr.inner_udp.checksum != 0,
            { hdr.inner_ipv4.src, hdr.inner_ipv4.dst, 8w0,
              hdr.inner_ipv4.protocol, hdr.inner_udp.len,
              hdr.inner_udp.sport, hdr.inner_udp.dport, hdr.inner_udp.len },
            hdr.inner_udp.checksum, HashAlgorithm.csum16);
    }
}

control ClassDeparser(packet_out pkt, in headers hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.outer_ip);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.vxlan);
        pkt.emit(hdr.inner_ethernet);
        pkt.emit(hdr.inner_ipv4);
        pkt.emit(hdr.inner_udp);
        pkt.emit(hdr.inner_tcp);
    }
}

V1Switch(ClassParser(), ClassVerify(), ClassIngress(), ClassEgress(),
         ClassCompute(), ClassDeparser()) main;
