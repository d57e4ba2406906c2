// MPLS label edge router on a v1model switch. Labelled packets from the
// core carry up to four labels; the parser walks the stack to the bottom
// and peeks at the first nibble below it to parse the payload as IPv4 or
// IPv6 (one header union). Ingress looks the top label up: swap it, pop it
// (penultimate hop) or, for a VPN label, pop the whole stack and route the
// payload in the VRF the label names. Reserved labels have fixed entries.
// Unlabelled packets from customer ports are classified into a VRF,
// routed, and get a transport and a VPN label pushed. A pop that leaves a
// label the first pass could not see is resubmitted once; packets whose
// egress port turns out to be a loopback are recirculated to be routed
// again. Unknown VPN labels are reported to the control plane.
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_MPLS = 0x8847;
const bit<8>  FL_RESUBMIT = 1;
const bit<8>  FL_RECIRCULATE = 2;

typedef bit<48> mac_t;
typedef bit<9>  port_t;
typedef bit<20> label_t;
typedef bit<12> vrf_t;

enum bit<2> LabelOp {
    NONE = 0,
    SWAP = 1,
    POP  = 2,
    VPN  = 3
}

header ethernet_h {
    mac_t   dst;
    mac_t   src;
    bit<16> ether_type;
}

header mpls_h {
    label_t label;
    bit<3>  tc;
    bit<1>  bos;
    bit<8>  ttl;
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

header ipv6_h {
    bit<4>   version;
    bit<8>   traffic_class;
    bit<20>  flow_label;
    bit<16>  payload_len;
    bit<8>   next_header;
    bit<8>   hop_limit;
    bit<128> src;
    bit<128> dst;
}

header_union ip_u {
    ipv4_h v4;
    ipv6_h v6;
}

struct headers_t {
    ethernet_h ethernet;
    mpls_h[4]  mpls;
    ip_u       ip;
}

struct unknown_label_t {
    label_t label;
    port_t  port;
}

struct metadata_t {
    @field_list(FL_RESUBMIT, FL_RECIRCULATE) vrf_t vrf;
    @field_list(FL_RESUBMIT) bit<1> resubmitted;
    @field_list(FL_RECIRCULATE) bit<1> recirculated;
    LabelOp op;
    bit<8>  ttl;
    bit<3>  tc;
    bit<16> nexthop;
    bit<32> flow_hash;
}

parser LerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t std) {
    value_set<bit<16>>(4) extra_mpls_types;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_MPLS: parse_mpls;
            extra_mpls_types: parse_mpls;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_mpls {
        pkt.extract(hdr.mpls.next);
        transition select(hdr.mpls.last.bos) {
            0: parse_mpls;
            1: parse_payload;
        }
    }
    state parse_payload {
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_ipv4;
            6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition accept;
    }
}

control LerVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ip.v4.isValid() && hdr.ip.v4.ihl == 5,
            { hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.tos, hdr.ip.v4.total_len,
              hdr.ip.v4.id, hdr.ip.v4.flags, hdr.ip.v4.frag_offset, hdr.ip.v4.ttl,
              hdr.ip.v4.protocol, hdr.ip.v4.src, hdr.ip.v4.dst },
            hdr.ip.v4.checksum, HashAlgorithm.csum16);
    }
}

// Pushes one label on top of the stack, keeping the stack's other labels
// below it.
control PushLabel(inout headers_t hdr, in label_t label, in bit<3> tc, in bit<8> ttl) {
    apply {
        bit<1> bottom = hdr.mpls[0].isValid() ? 1w0 : 1w1;
        hdr.mpls.push_front(1);
        hdr.mpls[0].setValid();
        hdr.mpls[0] = { label, tc, bottom, ttl };
        hdr.ethernet.ether_type = ETHERTYPE_MPLS;
    }
}

control LerIngress(inout headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t std) {
    direct_counter(CounterType.packets) label_hits;
    direct_counter(CounterType.bytes) vrf_route_bytes;
    direct_counter(CounterType.bytes) vrf6_route_bytes;
    counter(1024, CounterType.packets_and_bytes) nexthop_stats;
    register<bit<32>>(4) drops;
    PushLabel() push_vpn;
    PushLabel() push_transport;

    action drop_reason(bit<32> reason) {
        bit<32> n;
        drops.read(n, reason);
        drops.write(reason, n + 1);
        mark_to_drop(std);
    }

    action swap(label_t out_label, bit<16> nexthop) {
        hdr.mpls[0].label = out_label;
        hdr.mpls[0].ttl = hdr.mpls[0].ttl - 1;
        meta.nexthop = nexthop;
        meta.op = LabelOp.SWAP;
        label_hits.count();
    }

    action pop_php(bit<16> nexthop) {
        meta.ttl = hdr.mpls[0].ttl - 1;
        meta.tc = hdr.mpls[0].tc;
        hdr.mpls.pop_front(1);
        meta.nexthop = nexthop;
        meta.op = LabelOp.POP;
        label_hits.count();
    }

    action vpn(vrf_t vrf) {
        meta.ttl = hdr.mpls[0].ttl;
        meta.tc = hdr.mpls[0].tc;
        hdr.mpls.pop_front(4);
        meta.vrf = vrf;
        meta.op = LabelOp.VPN;
        label_hits.count();
    }

    action reserved_label() {
        drop_reason(1);
        label_hits.count();
    }

    action unknown_label() {
        digest<unknown_label_t>(1, { hdr.mpls[0].label, std.ingress_port });
        drop_reason(2);
        label_hits.count();
    }

    table labels {
        key = { hdr.mpls[0].label: ternary; hdr.mpls[0].bos: ternary; }
        actions = { swap; pop_php; vpn; reserved_label; unknown_label; }
        default_action = unknown_label();
        counters = label_hits;
        const entries = {
            // Explicit null: the payload below is routed in the global VRF.
            // The first entry that matches wins.
            (20w0, 1w1): vpn(0);
            (20w2, 1w1): vpn(0);
            (20w0 &&& 20w0xffff0, _): reserved_label();
        }
        size = 16384;
    }

    action set_vrf(vrf_t vrf) {
        meta.vrf = vrf;
    }

    table port_vrf {
        key = { std.ingress_port: exact; hdr.ethernet.src: optional; }
        actions = { set_vrf; NoAction; }
        default_action = set_vrf(0);
        size = 512;
    }

    action vrf_nexthop(bit<16> nexthop) {
        meta.nexthop = nexthop;
        vrf_route_bytes.count();
    }

    action vrf_miss() {
        drop_reason(3);
        vrf_route_bytes.count();
    }

    table vrf_routes_v4 {
        key = { meta.vrf: exact; hdr.ip.v4.dst: lpm; }
        actions = { vrf_nexthop; vrf_miss; }
        default_action = vrf_miss();
        counters = vrf_route_bytes;
        size = 65536;
    }

    action vrf6_nexthop(bit<16> nexthop) {
        meta.nexthop = nexthop;
        vrf6_route_bytes.count();
    }

    action vrf6_miss() {
        drop_reason(3);
        vrf6_route_bytes.count();
    }

    table vrf_routes_v6 {
        key = { meta.vrf: exact; hdr.ip.v6.dst: lpm; }
        actions = { vrf6_nexthop; vrf6_miss; }
        default_action = vrf6_miss();
        counters = vrf6_route_bytes;
        size = 32768;
    }

    label_t vpn_label = 0;
    label_t transport_label = 0;

    action encap(label_t service_label, label_t tunnel_label, bit<3> tc) {
        vpn_label = service_label;
        transport_label = tunnel_label;
        meta.tc = tc;
    }

    action to_port(port_t port, mac_t dmac, mac_t smac) {
        std.egress_spec = port;
        hdr.ethernet.dst = dmac;
        hdr.ethernet.src = smac;
        nexthop_stats.count((bit<32>)meta.nexthop);
    }

    table nexthops {
        key = { meta.nexthop: exact; }
        actions = { to_port; drop_reason; }
        default_action = drop_reason(0);
        size = 1024;
    }

    table vpn_encap {
        key = { meta.nexthop: exact; meta.vrf: exact; }
        actions = { encap; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    apply {
        meta.op = LabelOp.NONE;
        if (hdr.mpls[0].isValid()) {
            switch (labels.apply().action_run) {
                pop_php: {
                    if (hdr.mpls[0].isValid() && meta.resubmitted == 0) {
                        // The new top label may need a second lookup.
                        meta.resubmitted = 1;
                        resubmit_preserving_field_list(FL_RESUBMIT);
                        exit;
                    }
                }
                swap: {
                    if (hdr.mpls[0].ttl == 0) {
                        drop_reason(0);
                        exit;
                    }
                }
                default: {}
            }
        } else {
            port_vrf.apply();
            if (hdr.ip.v4.isValid()) {
                meta.ttl = hdr.ip.v4.ttl - 1;
                meta.tc = hdr.ip.v4.tos[7:5];
            } else if (hdr.ip.v6.isValid()) {
                meta.ttl = hdr.ip.v6.hop_limit - 1;
                meta.tc = hdr.ip.v6.traffic_class[7:5];
            }
        }
        if (meta.op == LabelOp.NONE || meta.op == LabelOp.VPN) {
            if (hdr.ip.v4.isValid()) {
                hdr.ip.v4.ttl = meta.ttl;
                vrf_routes_v4.apply();
                hash(meta.flow_hash, HashAlgorithm.crc32, 32w0,
                     { hdr.ip.v4.src, hdr.ip.v4.dst, hdr.ip.v4.protocol }, 32w0);
            } else if (hdr.ip.v6.isValid()) {
                hdr.ip.v6.hop_limit = meta.ttl;
                vrf_routes_v6.apply();
                hash(meta.flow_hash, HashAlgorithm.crc16, 32w0,
                     { hdr.ip.v6.src, hdr.ip.v6.dst, hdr.ip.v6.flow_label }, 32w0);
            } else {
                drop_reason(3);
                exit;
            }
            if (meta.op == LabelOp.NONE) {
                if (vpn_encap.apply().hit) {
                    push_vpn.apply(hdr, vpn_label, meta.tc, meta.ttl);
                    push_transport.apply(hdr, transport_label, meta.tc, meta.ttl);
                }
            } else if (!hdr.mpls[0].isValid()) {
                hdr.ethernet.ether_type = hdr.ip.v4.isValid() ? ETHERTYPE_IPV4
                                                              : ETHERTYPE_IPV6;
            }
        }
        nexthops.apply();
    }
}

control LerEgress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t std) {
    action loop_back() {
        meta.recirculated = 1;
        recirculate_preserving_field_list(FL_RECIRCULATE);
    }

    action set_smac(mac_t smac) {
        hdr.ethernet.src = smac;
    }

    table egress_ports {
        key = { std.egress_port: exact; meta.recirculated: exact; }
        actions = { loop_back; set_smac; NoAction; }
        default_action = NoAction();
        size = 512;
    }

    apply {
        egress_ports.apply();
    }
}

control LerCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ip.v4.isValid() && hdr.ip.v4.ihl == 5,
            { hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.tos, hdr.ip.v4.total_len,
              hdr.ip.v4.id, hdr.ip.v4.flags, hdr.ip.v4.frag_offset, hdr.ip.v4.ttl,
              hdr.ip.v4.protocol, hdr.ip.v4.src, hdr.ip.v4.dst },
            hdr.ip.v4.checksum, HashAlgorithm.csum16);
    }
}

control LerDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.ip);
    }
}

V1Switch(LerParser(), LerVerify(), LerIngress(), LerEgress(), LerCompute(),
         LerDeparser()) main;
