// A dual-stack router on the PNA NIC: IPv4 and IPv6 routes name a group of
// next hops (its first member and its size); a hash of the flow's addresses,
// protocol and ports (IPv6: its flow label) picks the member, and the member
// rewrites the MAC addresses and picks the port. Hop limits are checked and
// decremented, and packets whose TTL runs out go to the control plane's
// port with a small punt header in front.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t CPU_PORT = (PortId_t) 32w64;

typedef bit<48> mac_t;
typedef bit<32> ipv4_addr_t;
typedef bit<128> ipv6_addr_t;

header ethernet_t {
    mac_t   dstAddr;
    mac_t   srcAddr;
    bit<16> etherType;
}

// Before the Ethernet header of a punted packet.
header punt_t {
    bit<8>  reason;
    bit<8>  reserved;
    bit<16> ingressPort;
}

header ipv4_t {
    bit<4>      version;
    bit<4>      ihl;
    bit<8>      diffserv;
    bit<16>     totalLen;
    bit<16>     identification;
    bit<3>      flags;
    bit<13>     fragOffset;
    bit<8>      ttl;
    bit<8>      protocol;
    bit<16>     hdrChecksum;
    ipv4_addr_t srcAddr;
    ipv4_addr_t dstAddr;
}

header ipv6_t {
    bit<4>      version;
    bit<8>      trafficClass;
    bit<20>     flowLabel;
    bit<16>     payloadLen;
    bit<8>      nextHdr;
    bit<8>      hopLimit;
    ipv6_addr_t srcAddr;
    ipv6_addr_t dstAddr;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    punt_t     punt;
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    l4_ports_t ports;
}

struct metadata_t {
    bit<8>  l4proto;
    bit<16> srcPort;
    bit<16> dstPort;
    bool    routed;
    bit<16> groupBase;
    bit<16> groupSize;
    bit<16> member;
}

enum bit<8> PuntReason {
    TTL_EXPIRED = 1,
    NO_ROUTE = 2
}

parser RouterParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        pkt.extract(hdr.ipv4);
        meta.l4proto = hdr.ipv4.protocol;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset) {
            (4w5, 13w0): parse_l4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.l4proto = hdr.ipv6.nextHdr;
        transition parse_l4;
    }
    state parse_l4 {
        transition select(meta.l4proto) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.srcPort = hdr.ports.srcPort;
        meta.dstPort = hdr.ports.dstPort;
        transition accept;
    }
}

control RouterControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) ipv4_flow_hash;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) ipv6_flow_hash;

    action set_group(bit<16> base, bit<16> size) {
        meta.groupBase = base;
        meta.groupSize = size;
        meta.routed = true;
    }
    action punt(PuntReason reason) {
        hdr.punt.setValid();
        hdr.punt.reason = (bit<8>) reason;
        hdr.punt.reserved = 0;
        hdr.punt.ingressPort = (bit<16>) (PortIdUint_t) istd.input_port;
        send_to_port(CPU_PORT);
        meta.routed = false;
    }

    table ipv4_routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { set_group; punt; }
        const default_action = punt(PuntReason.NO_ROUTE);
        size = 16384;
    }
    table ipv6_routes {
        key = { hdr.ipv6.dstAddr : lpm @name("dst"); }
        actions = { set_group; punt; }
        const default_action = punt(PuntReason.NO_ROUTE);
        size = 8192;
    }

    action set_next_hop(mac_t router_mac, mac_t neighbor_mac, PortId_t port) {
        hdr.ethernet.srcAddr = router_mac;
        hdr.ethernet.dstAddr = neighbor_mac;
        send_to_port(port);
    }
    // A member the controller has not filled in yet.
    action member_missing() {
        punt(PuntReason.NO_ROUTE);
    }
    table next_hops {
        key = { meta.member : exact; }
        actions = { set_next_hop; member_missing; }
        const default_action = member_missing();
        size = 65536;
    }

    apply {
        meta.routed = false;
        if (hdr.ipv4.isValid()) {
            if (hdr.ipv4.ttl <= 1) {
                punt(PuntReason.TTL_EXPIRED);
            } else {
                ipv4_routes.apply();
                if (meta.routed) {
                    meta.member = ipv4_flow_hash.get_hash(meta.groupBase,
                        { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, meta.l4proto,
                          meta.srcPort, meta.dstPort }, meta.groupSize);
                    hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
                }
            }
        } else if (hdr.ipv6.isValid()) {
            if (hdr.ipv6.hopLimit <= 1) {
                punt(PuntReason.TTL_EXPIRED);
            } else {
                ipv6_routes.apply();
                if (meta.routed) {
                    meta.member = ipv6_flow_hash.get_hash(meta.groupBase,
                        { hdr.ipv6.srcAddr, hdr.ipv6.dstAddr,
                          hdr.ipv6.flowLabel, meta.l4proto }, meta.groupSize);
                    hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
                }
            }
        }
        if (meta.routed) {
            next_hops.apply();
        }
    }
}

control RouterDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Recomputed for every packet (the deparser runs no conditions),
        // written out only with a valid IPv4 header.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.punt);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(RouterParser(), RouterControl(), RouterDeparser()) main;
