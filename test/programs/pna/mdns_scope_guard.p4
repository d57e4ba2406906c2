// Link-local service discovery in a multi-tenant host: mDNS, LLMNR and SSDP
// queries are multicast to the whole segment, so a VM would see every other
// tenant's printers and cast targets. The NIC recognises the discovery
// groups (IPv4 and IPv6, in a header union) and ports, checks that mDNS and
// LLMNR come with the link-local TTL or hop limit of 255 (anything lower has
// crossed a router: spoofed), and lets a policy of constant rules decide per
// tenant and service whether the packet goes to the tenant's own discovery
// proxy, stays on the segment, or goes to the sink vport. Other multicast
// passes through; each verdict is counted per tenant in a register.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const PortId_t SINK_PORT = (PortId_t) 32w255;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<8>  version_ihl;
    bit<8>  diffserv;
    bit<16> totalLen;
    bit<16> identification;
    bit<16> flags_frag;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ip_t       ip;
    udp_t      udp;
}

enum bit<4> Service {
    NONE = 0,
    MDNS = 1,
    LLMNR = 2,
    SSDP = 3
}

struct metadata_t {
    Service  service;
    bit<8>   hops_left;
    bit<8>   tenant;
    PortId_t proxy;
    bit<2>   verdict;
}

parser ScopeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        meta.hops_left = hdr.ip.v4.ttl;
        // The discovery groups: 224.0.0.251, 224.0.0.252, 239.255.255.250.
        transition select(hdr.ip.v4.dstAddr, hdr.ip.v4.protocol) {
            (32w0xe00000fb, PROTO_UDP): parse_udp;
            (32w0xe00000fc, PROTO_UDP): parse_udp;
            (32w0xeffffffa, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.hops_left = hdr.ip.v6.hopLimit;
        // Link-local scope (ff02::/16) and site-local SSDP (ff05::c).
        transition select(hdr.ip.v6.dstAddr[127:112], hdr.ip.v6.nextHdr) {
            (16w0xff02, PROTO_UDP): parse_udp;
            (16w0xff05, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            5353: mdns;
            5355: llmnr;
            1900: ssdp;
            default: accept;
        }
    }
    state mdns {
        meta.service = Service.MDNS;
        transition accept;
    }
    state llmnr {
        meta.service = Service.LLMNR;
        transition accept;
    }
    state ssdp {
        meta.service = Service.SSDP;
        transition accept;
    }
}

// mDNS and LLMNR must not have crossed a router.
bool link_local_ok(in Service s, in bit<8> hops) {
    return s == Service.SSDP || hops == 255;
}

control ScopeControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<10>>(1024) verdicts;

    action tenant(bit<8> id, PortId_t proxy) {
        meta.tenant = id;
        meta.proxy = proxy;
    }
    table tenants {
        key = { istd.input_port : exact @name("vport"); }
        actions = { tenant; }
        default_action = tenant(0, SINK_PORT);
        size = 1024;
    }

    action to_proxy() {
        meta.verdict = 1;
        send_to_port(meta.proxy);
    }
    action confine() {
        meta.verdict = 0;
    }
    action sink() {
        meta.verdict = 2;
        send_to_port(SINK_PORT);
    }
    // Tenant 0 is the unassigned pool: it gets no discovery at all.
    table discovery_policy {
        key = {
            meta.tenant  : ternary @name("tenant");
            meta.service : exact @name("service");
        }
        actions = { to_proxy; confine; sink; }
        const default_action = sink();
        const entries = {
            (8w0, Service.MDNS)  : sink();
            (8w0, Service.LLMNR) : sink();
            (8w0, Service.SSDP)  : sink();
            (_, Service.MDNS)    : to_proxy();
            (_, Service.SSDP)    : to_proxy();
            (_, Service.LLMNR)   : confine();
        }
    }

    action uplink(PortId_t port) {
        send_to_port(port);
    }
    table segment {
        key = {
            meta.tenant          : exact @name("tenant");
            hdr.ip.v6.isValid()  : exact @name("is_v6");
        }
        actions = { uplink; }
        default_action = uplink((PortId_t) 32w0);
        size = 2048;
    }

    apply {
        tenants.apply();
        segment.apply();
        if (meta.service == Service.NONE) {
            return;
        }
        if (!link_local_ok(meta.service, meta.hops_left)) {
            sink();
        } else {
            discovery_policy.apply();
        }
        bit<10> cell = (bit<8>) meta.tenant ++ meta.verdict;
        verdicts.write(cell, verdicts.read(cell) + 1);
    }
}

control ScopeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(ScopeParser(), ScopeControl(), ScopeDeparser()) main;
