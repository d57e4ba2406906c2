// Generalized TTL security (RFC 5082) for the control-plane sessions a host
// terminates: BGP, LDP and multihop BFD must arrive with TTL / hop limit 255
// (or within a per-service radius); others pass. IPv4 and IPv6 share one
// header union, and the check is one function used for both families.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ipv4_addr_t;
typedef bit<128> ipv6_addr_t;

enum bit<16> ether_type_t { IPV4 = 0x0800, IPV6 = 0x86dd }
enum bit<8> ip_proto_t { TCP = 6, UDP = 17 }

enum bit<8> service_t {
    NONE = 0,
    BGP  = 1,
    LDP  = 2,
    BFD  = 3
}

enum bit<2> verdict_t { PASS = 0, LOG = 1, BLOCK = 2 }

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> total_len;
    bit<16> ident; bit<3> flags; bit<13> frag_offset;
    bit<8> ttl; ip_proto_t protocol; bit<16> checksum;
    ipv4_addr_t src; ipv4_addr_t dst;
}
header ipv6_t {
    bit<4> version; bit<8> traffic_class; bit<20> flow_label;
    bit<16> payload_len; ip_proto_t next_hdr; bit<8> hop_limit;
    ipv6_addr_t src; ipv6_addr_t dst;
}
header_union l3_t { ipv4_t v4; ipv6_t v6; }
header ports_t { bit<16> src; bit<16> dst; }

struct headers_t {
    ethernet_t eth;
    l3_t       l3;
    ports_t    l4;
}

struct ttl_view_t {
    bit<8>     ttl;
    ip_proto_t proto;
}

struct meta_t {
    ttl_view_t view;
    service_t  service;
    bit<8>     radius;
    verdict_t  verdict;
}

const PortId_t HOST_PORT = (PortId_t) 0;
const PortId_t LOG_PORT = (PortId_t) 7;
const ttl_view_t NO_VIEW = { 8w0, ip_proto_t.TCP };

parser GtsmParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.IPV4: v4;
            ether_type_t.IPV6: v6;
            default: accept;
        }
    }
    state v4 {
        pkt.extract(hdr.l3.v4);
        meta.view = { hdr.l3.v4.ttl, hdr.l3.v4.protocol };
        transition select(hdr.l3.v4.ihl, hdr.l3.v4.frag_offset) {
            (5, 0): l4;
            default: accept;
        }
    }
    state v6 {
        pkt.extract(hdr.l3.v6);
        meta.view = { hdr.l3.v6.hop_limit, hdr.l3.v6.next_hdr };
        transition l4;
    }
    state l4 {
        transition select(meta.view.proto) {
            ip_proto_t.TCP: ports;
            ip_proto_t.UDP: ports;
            default: accept;
        }
    }
    state ports { pkt.extract(hdr.l4); transition accept; }
}

// A packet from at most `radius` hops away arrives with TTL 255 - radius or more.
bool within_radius(in bit<8> ttl, in bit<8> radius, out bit<8> hops) {
    hops = 8w255 - ttl;
    return hops <= radius;
}

control GtsmControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) service_hits;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) verdicts;

    action protect(service_t s, bit<8> radius) {
        meta.service = s;
        meta.radius = radius;
        service_hits.count();
    }
    action unprotected() {
        meta.service = service_t.NONE;
        service_hits.count();
    }
    // Either port may be the well-known one: the session's two directions.
    table services {
        key = {
            meta.view.proto : exact @name("proto");
            hdr.l4.src      : range @name("sport");
            hdr.l4.dst      : range @name("dport");
        }
        actions = { protect; unprotected; }
        const default_action = unprotected();
        pna_direct_counter = service_hits;
        const entries = {
            (ip_proto_t.TCP, _, 179)          : protect(service_t.BGP, 0);
            (ip_proto_t.TCP, 179, _)          : protect(service_t.BGP, 0);
            (ip_proto_t.TCP, _, 646)          : protect(service_t.LDP, 0);
            (ip_proto_t.UDP, _, 646)          : protect(service_t.LDP, 0);
            (ip_proto_t.UDP, 49152..65535, 4784) : protect(service_t.BFD, 16);
        }
    }

    apply {
        meta.verdict = verdict_t.PASS;
        if (!hdr.l4.isValid()) {
            meta.view = NO_VIEW;
        } else {
            switch (services.apply().action_run) {
                protect: {
                    bit<8> hops;
                    if (!within_radius(meta.view.ttl, meta.radius, hops)) {
                        meta.verdict = hops > meta.radius + 32 ? verdict_t.BLOCK : verdict_t.LOG;
                    }
                }
            }
        }
        verdicts.count((bit<2>) meta.verdict);
        switch (meta.verdict) {
            verdict_t.BLOCK: { drop_packet(); }
            verdict_t.LOG:   { send_to_port(LOG_PORT); }
            default:         { send_to_port(HOST_PORT); }
        }
    }
}

control GtsmDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.l3);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(GtsmParser(), GtsmControl(), GtsmDeparser()) main;
