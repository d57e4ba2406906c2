// IPv6 first-hop security on a v1model access switch: RA guard, DHCPv6
// guard and ND inspection. Each port has a role (host, router, server)
// from a port table. Router advertisements and redirects are let in only
// on router ports; DHCPv6 replies and advertisements only on server ports;
// a neighbour advertisement from a host port must carry, for its target,
// the binding the control plane learnt (an exact table of target address,
// port and link-layer address), or it is dropped and reported with a
// digest. Every ICMPv6 message a host sends is policed by a per-port
// meter; red ones are dropped. The parser walks over a hop-by-hop options
// header, whose length it skips with a variable-width extract, and peeks
// at the ICMPv6 type before extracting the ND part. Drops are counted per
// port and reason; allowed traffic is bridged on a MAC table.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8> NH_HOP_BY_HOP = 0;
const bit<8> NH_UDP = 17;
const bit<8> NH_ICMPV6 = 58;

const bit<8> ICMP6_RA = 134;
const bit<8> ICMP6_NS = 135;
const bit<8> ICMP6_NA = 136;
const bit<8> ICMP6_REDIRECT = 137;

enum bit<2> PortRole {
    HOST   = 0,
    ROUTER = 1,
    SERVER = 2
}

enum bit<3> DropReason {
    NONE       = 0,
    ROGUE_RA   = 1,
    ROGUE_DHCP = 2,
    BAD_NA     = 3,
    POLICED    = 4
}

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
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

header hop_by_hop_h {
    bit<8>      next_hdr;
    bit<8>      hdr_ext_len;
    varbit<2040> options;
}

header icmpv6_h {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

header nd_h {
    bit<32>  flags;
    bit<128> target;
}

header nd_option_h {
    bit<8>  type;
    bit<8>  length;
    bit<48> lladdr;
}

header udp_h {
    bit<16> src_port;
    bit<16> dst_port;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_h   ethernet;
    ipv6_h       ipv6;
    hop_by_hop_h hbh;
    icmpv6_h     icmpv6;
    nd_h         nd;
    nd_option_h  nd_opt;
    udp_h        udp;
}

struct metadata_t {
    bit<8>   l4_proto;
    PortRole role;
    DropReason reason;
    bit<2>   color;
}

struct bad_na_t {
    bit<9>   port;
    bit<128> target;
    bit<48>  src_mac;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t std_meta) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.l4_proto = hdr.ipv6.next_hdr;
        transition select(hdr.ipv6.next_hdr) {
            NH_HOP_BY_HOP: parse_hop_by_hop;
            NH_ICMPV6: parse_icmpv6;
            NH_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_hop_by_hop {
        bit<8> len = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(hdr.hbh, (bit<32>)len * 64 + 48);
        meta.l4_proto = hdr.hbh.next_hdr;
        transition select(hdr.hbh.next_hdr) {
            NH_ICMPV6: parse_icmpv6;
            NH_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_icmpv6 {
        transition select(pkt.lookahead<bit<8>>()) {
            ICMP6_NS: parse_nd;
            ICMP6_NA: parse_nd;
            default: parse_icmpv6_only;
        }
    }
    state parse_icmpv6_only {
        pkt.extract(hdr.icmpv6);
        transition accept;
    }
    state parse_nd {
        pkt.extract(hdr.icmpv6);
        pkt.extract(hdr.nd);
        transition select(hdr.ipv6.payload_len) {
            32: parse_nd_option;
            default: accept;
        }
    }
    state parse_nd_option {
        pkt.extract(hdr.nd_opt);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

control GuardVerify(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

control GuardIngress(inout headers_t hdr, inout metadata_t meta,
                     inout standard_metadata_t std_meta) {
    meter<bit<9>>(512, MeterType.packets) icmp_meter;
    counter<bit<12>>(4096, CounterType.packets) drops;

    action set_role(PortRole role) {
        meta.role = role;
    }
    table port_roles {
        key = { std_meta.ingress_port: exact; }
        actions = { set_role; }
        const default_action = set_role(PortRole.HOST);
        size = 512;
    }

    action binding_ok() { }
    action binding_bad() {
        meta.reason = DropReason.BAD_NA;
    }
    table nd_bindings {
        key = {
            hdr.nd.target: exact;
            std_meta.ingress_port: exact;
            hdr.nd_opt.lladdr: exact;
        }
        actions = { binding_ok; binding_bad; }
        const default_action = binding_bad();
        size = 8192;
    }

    action forward(bit<9> port) {
        std_meta.egress_spec = port;
    }
    action flood() {
        std_meta.mcast_grp = 1;
    }
    table dmac {
        key = { hdr.ethernet.dst: exact; }
        actions = { forward; flood; }
        const default_action = flood();
        size = 16384;
    }

    apply {
        meta.reason = DropReason.NONE;
        if (hdr.ipv6.isValid()) {
            port_roles.apply();
            if (hdr.icmpv6.isValid()) {
                if ((hdr.icmpv6.type == ICMP6_RA || hdr.icmpv6.type == ICMP6_REDIRECT) &&
                    meta.role != PortRole.ROUTER) {
                    meta.reason = DropReason.ROGUE_RA;
                } else if (hdr.icmpv6.type == ICMP6_NA && meta.role == PortRole.HOST) {
                    if (!hdr.nd_opt.isValid()) {
                        meta.reason = DropReason.BAD_NA;
                    } else if (nd_bindings.apply().miss || meta.reason == DropReason.BAD_NA) {
                        meta.reason = DropReason.BAD_NA;
                    }
                    if (meta.reason == DropReason.BAD_NA) {
                        digest<bad_na_t>(1, { std_meta.ingress_port, hdr.nd.target,
                                              hdr.ethernet.src });
                    }
                }
                if (meta.role == PortRole.HOST && meta.reason == DropReason.NONE) {
                    icmp_meter.execute_meter(std_meta.ingress_port, meta.color);
                    if (meta.color == 2) {
                        meta.reason = DropReason.POLICED;
                    }
                }
            } else if (hdr.udp.isValid() && hdr.udp.src_port == 547 &&
                       meta.role != PortRole.SERVER) {
                meta.reason = DropReason.ROGUE_DHCP;
            }
        }
        if (meta.reason != DropReason.NONE) {
            drops.count((bit<12>)std_meta.ingress_port * 8 + (bit<12>)(bit<3>)meta.reason);
            mark_to_drop(std_meta);
        } else {
            dmac.apply();
        }
    }
}

control GuardEgress(inout headers_t hdr, inout metadata_t meta,
                    inout standard_metadata_t std_meta) {
    apply {
        if (std_meta.egress_port == std_meta.ingress_port) {
            mark_to_drop(std_meta);
        }
    }
}

control GuardCompute(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

control GuardDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.hbh);
        pkt.emit(hdr.icmpv6);
        pkt.emit(hdr.nd);
        pkt.emit(hdr.nd_opt);
        pkt.emit(hdr.udp);
    }
}

V1Switch(GuardParser(), GuardVerify(), GuardIngress(), GuardEgress(), GuardCompute(),
         GuardDeparser()) main;
