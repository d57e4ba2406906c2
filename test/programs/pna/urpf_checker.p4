// Unicast reverse-path forwarding on the NIC's uplinks, for IPv4 and IPv6.
// Each arrival interface has its own mode: strict (the route back to the
// source must leave by the interface the packet came in on), loose (some
// route back, not the default one, must exist), or off. The source
// lookup is one generic control, instantiated for 32- and 128-bit
// addresses with its own longest-prefix table; the source ranges that the
// controller lists are exempt whatever the mode (such as the unspecified
// and link-local addresses, which DHCP and neighbour discovery use). Packets that pass are routed:
// the destination's next hop sets the MACs and the port, and the TTL or
// hop limit goes down by one. Failures are counted per interface.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;

typedef bit<8>  IfIndex_t;
typedef bit<16> NextHop_t;

enum bit<2> RpfMode_t {
    OFF    = 0,
    LOOSE  = 1,
    STRICT = 2
}

enum RpfResult_t {
    PASS,
    NO_ROUTE,
    WRONG_IF,
    EXEMPT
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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

struct metadata_t {
    IfIndex_t   inIf;
    RpfMode_t   mode;
    RpfResult_t result;
    NextHop_t   nextHop;
    bit<8>      ttlWas;
}

parser RpfParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        meta.ttlWas = hdr.ipv4.ttl;
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition accept;
    }
}

// The reverse-path verdict for one source address.
control ReversePath<A>(in A src, in IfIndex_t inIf, in RpfMode_t mode,
                       out RpfResult_t result) {
    IfIndex_t routeIf = 0;
    bool isDefault = false;

    action via(IfIndex_t ifIndex) {
        routeIf = ifIndex;
    }
    // A source reached through several interfaces (ECMP) passes the strict
    // check on any of them; the controller gives such prefixes 0xff.
    action via_any() {
        routeIf = 0xff;
    }
    action default_route() {
        isDefault = true;
    }
    action unreachable() {
        routeIf = 0;
    }
    table sources {
        key = { src : lpm @name("src"); }
        actions = { via; via_any; default_route; unreachable; }
        const default_action = unreachable();
        size = 16384;
    }

    action exempt() {
        result = RpfResult_t.EXEMPT;
    }
    table exemptions {
        key = { src : ternary @name("src"); }
        actions = { exempt; NoAction; }
        const default_action = NoAction();
        size = 16;
    }

    apply {
        result = RpfResult_t.PASS;
        if (mode == RpfMode_t.OFF) {
            return;
        }
        if (exemptions.apply().hit) {
            return;
        }
        switch (sources.apply().action_run) {
            unreachable: { result = RpfResult_t.NO_ROUTE; }
            default_route: {
                // A default route proves nothing about the source.
                result = RpfResult_t.NO_ROUTE;
            }
            via: {
                if (mode == RpfMode_t.STRICT && routeIf != inIf) {
                    result = RpfResult_t.WRONG_IF;
                }
            }
            via_any: {}
        }
    }
}

control RpfControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ReversePath<bit<32>>() rpf4;
    ReversePath<bit<128>>() rpf6;
    Counter<bit<64>, bit<10>>(1024, PNA_CounterType_t.PACKETS_AND_BYTES) rpf_drops;

    action interface(IfIndex_t ifIndex, RpfMode_t mode) {
        meta.inIf = ifIndex;
        meta.mode = mode;
    }
    table interfaces {
        key = { istd.input_port : exact @name("port"); }
        actions = { interface; }
        const default_action = interface(0, RpfMode_t.STRICT);
        size = 256;
    }

    action next_hop(NextHop_t nh) {
        meta.nextHop = nh;
    }
    action no_route() {
        drop_packet();
    }
    table routes4 {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { next_hop; no_route; }
        const default_action = no_route();
        size = 16384;
    }
    table routes6 {
        key = { hdr.ipv6.dstAddr : lpm @name("dst"); }
        actions = { next_hop; no_route; }
        const default_action = no_route();
        size = 16384;
    }

    action rewrite(bit<48> srcMac, bit<48> dstMac, PortId_t port) {
        hdr.ethernet.srcAddr = srcMac;
        hdr.ethernet.dstAddr = dstMac;
        send_to_port(port);
    }
    table next_hops {
        key = { meta.nextHop : exact @name("nh"); }
        actions = { rewrite; no_route; }
        const default_action = no_route();
        size = 4096;
    }

    apply {
        interfaces.apply();
        if (hdr.ipv4.isValid()) {
            rpf4.apply(hdr.ipv4.srcAddr, meta.inIf, meta.mode, meta.result);
        } else if (hdr.ipv6.isValid()) {
            rpf6.apply(hdr.ipv6.srcAddr, meta.inIf, meta.mode, meta.result);
        } else {
            return;
        }
        // Four counter cells per interface: 1 for a wrong interface, 2 for no
        // route.
        switch (meta.result) {
            RpfResult_t.WRONG_IF: {
                rpf_drops.count(meta.inIf ++ 2w1);
                drop_packet();
                return;
            }
            RpfResult_t.NO_ROUTE: {
                rpf_drops.count(meta.inIf ++ 2w2);
                drop_packet();
                return;
            }
            default: {}
        }
        if (hdr.ipv4.isValid()) {
            if (hdr.ipv4.ttl <= 1) {
                drop_packet();
                return;
            }
            hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
            routes4.apply();
        } else {
            if (hdr.ipv6.hopLimit <= 1) {
                drop_packet();
                return;
            }
            hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
            routes6.apply();
        }
        next_hops.apply();
    }
}

control RpfDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Options are not parsed: the sum is mended for the TTL, not made
        // again.
        ck.set_state(~hdr.ipv4.hdrChecksum);
        ck.subtract({meta.ttlWas, hdr.ipv4.protocol});
        ck.add({hdr.ipv4.ttl, hdr.ipv4.protocol});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(RpfParser(), RpfControl(), RpfDeparser()) main;
