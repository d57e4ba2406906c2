// A dual-stack layer-4 load balancer on v1model, written against the
// newer version of the architecture (typed indexes of counters, meters and
// registers). A packet to a virtual service, IPv4 or IPv6 (the two kept
// in a header union), is spread over the service's back ends by an action
// selector hashing its five-tuple; IPv4 and IPv6 routes share one action
// profile of next hops. Each service is metered and its new flows counted
// in a register; a packet that hit a draining back end is resubmitted once
// to pick another, keeping the reason, and the UDP checksum, payload
// included, is checked on the way in and rewritten on the way out.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

typedef bit<10> vip_id_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> totalLen;
    bit<16> identification;
    bit<3>  flags;
    bit<13> fragOffset;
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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header udp_rest_t {
    bit<16> length;
    bit<16> checksum;
}

struct headers {
    ethernet_t ethernet;
    ip_t       ip;
    ports_t    ports;
    udp_rest_t udp;
}

struct flow_t {
    bit<128> src;
    bit<128> dst;
    bit<8>   proto;
    bit<16>  sport;
    bit<16>  dport;
}

struct metadata {
    flow_t   flow;
    vip_id_t vip;
    bit<2>   color;
    bit<16>  nexthop;
    @field_list(2) bit<8> retry_reason;
    bit<1>   is_v6;
    bit<1>   well_known;
}

parser BalancerParser(packet_in packet, out headers hdr, inout metadata meta,
                      inout standard_metadata_t standard_metadata) {
    state start {
        packet.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType, packet.lookahead<bit<4>>()) {
            (ETH_IPV4, 4): parse_ipv4;
            (ETH_IPV6, 6): parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        packet.extract(hdr.ip.v4);
        verify(hdr.ip.v4.ihl == 5, error.HeaderTooShort);
        meta.flow.src = (bit<128>) hdr.ip.v4.srcAddr;
        meta.flow.dst = (bit<128>) hdr.ip.v4.dstAddr;
        meta.flow.proto = hdr.ip.v4.protocol;
        transition select(hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (0, PROTO_TCP): parse_ports;
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        packet.extract(hdr.ip.v6);
        meta.is_v6 = 1;
        meta.flow.src = hdr.ip.v6.srcAddr;
        meta.flow.dst = hdr.ip.v6.dstAddr;
        meta.flow.proto = hdr.ip.v6.nextHdr;
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        packet.extract(hdr.ports);
        packet.extract(hdr.udp);
        transition record_ports;
    }
    state parse_ports {
        packet.extract(hdr.ports);
        transition record_ports;
    }
    state record_ports {
        meta.flow.sport = hdr.ports.srcPort;
        meta.flow.dport = hdr.ports.dstPort;
        transition select(hdr.ports.dstPort) {
            0 .. 1023: well_known;
            default: accept;
        }
    }
    state well_known {
        meta.well_known = 1;
        transition accept;
    }
}

control BalancerVerifyChecksum(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum_with_payload(hdr.udp.isValid() && hdr.ip.v4.isValid() &&
                                     hdr.udp.checksum != 0,
            { hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr, 8w0, hdr.ip.v4.protocol,
              hdr.udp.length, hdr.ports.srcPort, hdr.ports.dstPort, hdr.udp.length },
            hdr.udp.checksum, HashAlgorithm.csum16);
    }
}

// TTL and hop limit are decremented alike; the result saturates at zero.
bit<8> next_ttl(in bit<8> ttl) {
    return ttl |-| 1;
}

control BalancerIngress(inout headers hdr, inout metadata meta,
                        inout standard_metadata_t standard_metadata) {
    meter<vip_id_t>(1024, MeterType.bytes) vip_meter;
    register<bit<32>, vip_id_t>(1024) vip_new_flows;
    counter<bit<2>>(4, CounterType.packets) retries;
    action_selector(HashAlgorithm.crc16, 4096, 14) backend_selector;
    action_profile(2048) nexthops;

    action drop() {
        mark_to_drop(standard_metadata);
        exit;
    }
    action set_vip(vip_id_t vip) {
        meta.vip = vip;
        vip_meter.execute_meter(vip, meta.color);
    }
    action not_a_vip() { }
    table vip_lookup {
        key = {
            meta.flow.dst   : exact;
            meta.flow.proto : exact;
            meta.flow.dport : exact;
            meta.is_v6      : exact;
        }
        actions = { set_vip; not_a_vip; }
        default_action = not_a_vip();
        size = 4096;
    }

    action to_backend_v4(bit<32> addr) {
        hdr.ip.v4.dstAddr = addr;
    }
    action to_backend_v6(bit<128> addr) {
        hdr.ip.v6.dstAddr = addr;
    }
    action draining() {
        meta.retry_reason = 1;
    }
    table backend {
        key = {
            meta.vip        : exact;
            meta.flow.src   : selector;
            meta.flow.dst   : selector;
            meta.flow.proto : selector;
            meta.flow.sport : selector;
            meta.flow.dport : selector;
        }
        actions = { to_backend_v4; to_backend_v6; draining; drop; }
        implementation = backend_selector;
        const default_action = drop();
        size = 4096;
    }

    action set_nexthop(bit<16> nexthop, bit<9> port, bit<48> dmac) {
        meta.nexthop = nexthop;
        standard_metadata.egress_spec = port;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = dmac;
    }
    table route_v4 {
        key = { hdr.ip.v4.dstAddr : lpm; }
        actions = { set_nexthop; drop; }
        implementation = nexthops;
        size = 1024;
    }
    table route_v6 {
        key = {
            hdr.ip.v6.dstAddr   : lpm;
            hdr.ip.v6.flowLabel : ternary;
        }
        actions = { set_nexthop; drop; }
        implementation = nexthops;
        size = 1024;
    }

    apply {
        if (!hdr.ip.v4.isValid() && !hdr.ip.v6.isValid()) {
            drop();
        }
        switch (vip_lookup.apply().action_run) {
            set_vip: {
                if (meta.color == 2) {
                    drop();
                }
                if (standard_metadata.instance_type == 0) {
                    bit<32> seen;
                    vip_new_flows.read(seen, meta.vip);
                    vip_new_flows.write(meta.vip, seen |+| 1);
                }
                backend.apply();
                if (meta.retry_reason != 0) {
                    if (standard_metadata.instance_type == 0) {
                        retries.count((bit<2>) meta.retry_reason);
                        resubmit_preserving_field_list(2);
                    } else {
                        drop();
                    }
                }
            }
            not_a_vip: { }
        }
        if (hdr.ip.v4.isValid()) {
            if (hdr.ip.v4.ttl <= 1) {
                drop();
            }
            hdr.ip.v4.ttl = next_ttl(hdr.ip.v4.ttl);
            route_v4.apply();
        } else {
            if (hdr.ip.v6.hopLimit <= 1) {
                drop();
            }
            hdr.ip.v6.hopLimit = next_ttl(hdr.ip.v6.hopLimit);
            hdr.ip.v6.flowLabel[7:0] = meta.nexthop[7:0] ^ hdr.ip.v6.flowLabel[7:0];
            route_v6.apply();
        }
    }
}

control BalancerEgress(inout headers hdr, inout metadata meta,
                       inout standard_metadata_t standard_metadata) {
    apply {
        if (meta.well_known == 0 && hdr.ip.v4.isValid() && hdr.ip.v4.ecn == 3) {
            // Congestion seen: keep the mark, lower the class.
            hdr.ip.v4.dscp = hdr.ip.v4.dscp >> 1;
        }
    }
}

control BalancerComputeChecksum(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.ip.v4.isValid(),
            { hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.dscp, hdr.ip.v4.ecn,
              hdr.ip.v4.totalLen, hdr.ip.v4.identification, hdr.ip.v4.flags,
              hdr.ip.v4.fragOffset, hdr.ip.v4.ttl, hdr.ip.v4.protocol,
              hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr },
            hdr.ip.v4.hdrChecksum, HashAlgorithm.csum16);
        update_checksum_with_payload(hdr.udp.isValid() && hdr.ip.v6.isValid(),
            { hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr, (bit<32>) hdr.udp.length,
              24w0, hdr.ip.v6.nextHdr, hdr.ports.srcPort, hdr.ports.dstPort,
              hdr.udp.length },
            hdr.udp.checksum, HashAlgorithm.csum16);
    }
}

control BalancerDeparser(packet_out packet, in headers hdr) {
    apply {
        packet.emit(hdr.ethernet);
        packet.emit(hdr.ip);
        packet.emit(hdr.ports);
        packet.emit(hdr.udp);
    }
}

V1Switch(BalancerParser(), BalancerVerifyChecksum(), BalancerIngress(), BalancerEgress(),
         BalancerComputeChecksum(), BalancerDeparser()) main;
