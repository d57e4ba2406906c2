// A VXLAN-GPE tunnel endpoint on the NIC. The generic protocol extension
// lets a tunnel carry an Ethernet frame, a bare IPv4 or IPv6 packet or an
// MPLS label stack; the next-protocol field says which. Tunnel packets are
// found by their UDP port (the standard one, or one the controller adds to
// a value set), the GPE flags are checked, and the payload is parsed by one
// inner sub-parser for the network layer whichever way it came. The
// tunnel's VNI and payload kind pick the tenant; the outer headers are
// removed and, for a bare network packet, an Ethernet header is made from
// the tenant's gateway addresses. MPLS payloads have their labels looked
// up by the bottom one and are delivered with the whole stack popped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;
const bit<16> GPE_PORT = 4790;

#define MPLS_DEPTH 4

error {
    GpeVersion,
    GpeNoInstance
}

enum bit<8> GpeNext_t {
    IPV4     = 1,
    IPV6     = 2,
    ETHERNET = 3,
    NSH      = 4,
    MPLS     = 5
}

enum bit<8> Event_t {
    DELIVERED  = 0,
    NO_TENANT  = 1,
    MPLS_OUT   = 2,
    NOT_TUNNEL = 3,
    BAD_GPE    = 4
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header gpe_t {
    bit<2>    reserved0;
    bit<2>    version;
    bit<1>    instance;
    bit<1>    nextProto;
    bit<1>    bum;
    bit<1>    oam;
    bit<16>   reserved1;
    GpeNext_t next;
    bit<24>   vni;
    bit<8>    reserved2;
}

header mpls_t {
    bit<20> label;
    bit<3>  tc;
    bit<1>  bos;
    bit<8>  ttl;
}

struct inner_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

struct headers_t {
    ethernet_t         outer_eth;
    ipv4_t             outer_ip;
    udp_t              udp;
    gpe_t              gpe;
    mpls_t[MPLS_DEPTH] mpls;
    inner_t            inner;
}

struct metadata_t {
    bool    tunnel;
    bit<24> vni;
    bit<8>  payload;
    bit<20> bottomLabel;
    bit<8>  innerTtl;
    bit<8>  ttlWas;
    bit<1>  nextProto;
}

// The network layer of the payload, whatever carried it.
parser InnerL3(packet_in pkt, inout inner_t inner, in bit<16> ethertype) {
    state start {
        transition select(ethertype) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(inner.ipv4);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(inner.ipv6);
        transition accept;
    }
}

parser GpeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) extra_ports;
    InnerL3() inner_l3;

    state start {
        pkt.extract(hdr.outer_eth);
        transition select(hdr.outer_eth.etherType) {
            ETHERTYPE_IPV4: parse_outer_ip;
            default: accept;
        }
    }
    state parse_outer_ip {
        pkt.extract(hdr.outer_ip);
        transition select(hdr.outer_ip.ihl, hdr.outer_ip.fragOffset,
                          hdr.outer_ip.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            GPE_PORT: parse_gpe;
            extra_ports: parse_gpe;
            default: accept;
        }
    }
    state parse_gpe {
        pkt.extract(hdr.gpe);
        verify(hdr.gpe.version == 0, error.GpeVersion);
        verify(hdr.gpe.instance == 1, error.GpeNoInstance);
        meta.tunnel = true;
        meta.vni = hdr.gpe.vni;
        meta.payload = (bit<8>)hdr.gpe.next;
        meta.nextProto = hdr.gpe.nextProto;
        transition select(hdr.gpe.nextProto, hdr.gpe.next) {
            (1, GpeNext_t.IPV4): inner_ipv4;
            (1, GpeNext_t.IPV6): inner_ipv6;
            (1, GpeNext_t.ETHERNET): inner_ethernet;
            (1, GpeNext_t.MPLS): parse_mpls;
            // Without the P bit the payload is Ethernet.
            (0, _): inner_ethernet;
            default: accept;
        }
    }
    state inner_ipv4 {
        inner_l3.apply(pkt, hdr.inner, ETHERTYPE_IPV4);
        transition inner_done;
    }
    state inner_ipv6 {
        inner_l3.apply(pkt, hdr.inner, ETHERTYPE_IPV6);
        transition inner_done;
    }
    state inner_ethernet {
        pkt.extract(hdr.inner.ethernet);
        inner_l3.apply(pkt, hdr.inner, hdr.inner.ethernet.etherType);
        transition inner_done;
    }
    state inner_done {
        transition select(hdr.inner.ipv4.isValid()) {
            true: inner_ttl;
            false: accept;
        }
    }
    state inner_ttl {
        meta.ttlWas = hdr.inner.ipv4.ttl;
        transition accept;
    }
    state parse_mpls {
        pkt.extract(hdr.mpls.next);
        transition select(hdr.mpls.last.bos) {
            0: parse_mpls;
            1: mpls_bottom;
        }
    }
    state mpls_bottom {
        meta.bottomLabel = hdr.mpls.last.label;
        // The first nibble after the stack tells the network layer.
        transition select(pkt.lookahead<bit<4>>()) {
            4: inner_ipv4;
            6: inner_ipv6;
            default: accept;
        }
    }
}

control GpeControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Event_t>(8, PNA_CounterType_t.PACKETS) events;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) tenant_traffic;

    // Removes the tunnel, keeping the inner frame.
    action strip_outer() {
        hdr.outer_eth.setInvalid();
        hdr.outer_ip.setInvalid();
        hdr.udp.setInvalid();
        hdr.gpe.setInvalid();
    }

    action deliver(PortId_t port) {
        tenant_traffic.count();
        strip_outer();
        send_to_port(port);
    }
    // A bare network packet gets an Ethernet header from the gateway.
    action deliver_routed(PortId_t port, bit<48> gatewayMac, bit<48> hostMac) {
        tenant_traffic.count();
        strip_outer();
        hdr.inner.ethernet.setValid();
        hdr.inner.ethernet.srcAddr = gatewayMac;
        hdr.inner.ethernet.dstAddr = hostMac;
        hdr.inner.ethernet.etherType =
            hdr.inner.ipv6.isValid() ? ETHERTYPE_IPV6 : ETHERTYPE_IPV4;
        send_to_port(port);
    }
    action no_tenant() {
        tenant_traffic.count();
    }
    table tenants {
        key = {
            meta.vni     : ternary @name("vni");
            meta.payload : exact @name("payload");
        }
        actions = { deliver; deliver_routed; no_tenant; }
        const default_action = no_tenant();
        pna_direct_counter = tenant_traffic;
        size = 8192;
    }

    action mpls_deliver(PortId_t port, bit<48> gatewayMac, bit<48> hostMac) {
        strip_outer();
        hdr.mpls.pop_front(MPLS_DEPTH);
        hdr.inner.ethernet.setValid();
        hdr.inner.ethernet.srcAddr = gatewayMac;
        hdr.inner.ethernet.dstAddr = hostMac;
        hdr.inner.ethernet.etherType =
            hdr.inner.ipv6.isValid() ? ETHERTYPE_IPV6 : ETHERTYPE_IPV4;
        send_to_port(port);
    }
    table labels {
        key = {
            meta.vni         : exact @name("vni");
            meta.bottomLabel : exact @name("label");
        }
        actions = { mpls_deliver; NoAction; }
        const default_action = NoAction();
        size = 4096;
    }

    // The inner TTL (hop limit) less one; an expired packet is dropped.
    action inner_ttl() {
        meta.innerTtl = hdr.inner.ipv4.isValid() ? hdr.inner.ipv4.ttl
                                                  : hdr.inner.ipv6.hopLimit;
    }

    apply {
        if (!meta.tunnel) {
            events.count(Event_t.NOT_TUNNEL);
            return;
        }
        if (istd.parser_error != error.NoError) {
            events.count(Event_t.BAD_GPE);
            drop_packet();
            return;
        }
        if (meta.payload == (bit<8>)GpeNext_t.MPLS) {
            if (labels.apply().hit) {
                events.count(Event_t.MPLS_OUT);
            } else {
                events.count(Event_t.NO_TENANT);
                drop_packet();
            }
            return;
        }
        switch (tenants.apply().action_run) {
            no_tenant: {
                events.count(Event_t.NO_TENANT);
                drop_packet();
                return;
            }
            default: {}
        }
        // The tunnel headers are gone: what they said is in the metadata.
        if (meta.payload != (bit<8>)GpeNext_t.ETHERNET && meta.nextProto == 1) {
            // A routed payload crossed the gateway: one hop less.
            inner_ttl();
            if (meta.innerTtl <= 1) {
                drop_packet();
                return;
            }
            if (hdr.inner.ipv4.isValid()) {
                hdr.inner.ipv4.ttl = meta.innerTtl - 1;
            } else {
                hdr.inner.ipv6.hopLimit = meta.innerTtl - 1;
            }
        }
        events.count(Event_t.DELIVERED);
    }
}

control GpeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Only a routed IPv4 payload changed its header, and only its TTL.
        ck.set_state(~hdr.inner.ipv4.hdrChecksum);
        ck.subtract({meta.ttlWas, hdr.inner.ipv4.protocol});
        ck.add({hdr.inner.ipv4.ttl, hdr.inner.ipv4.protocol});
        hdr.inner.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_ip);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.gpe);
        pkt.emit(hdr.mpls);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(GpeParser(), GpeControl(), GpeDeparser()) main;
