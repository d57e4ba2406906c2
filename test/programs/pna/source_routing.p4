// Strict source routing on the PNA NIC. A packet carries a list of hops
// (a header stack) after its Ethernet header; the parser reads the list in a
// loop until the hop marked bottom-of-stack and notes how many it found.
// The NIC forwards on the front hop and pops it; on the last hop the route
// header goes and the inner IPv4 packet is delivered. Packets from the host
// get a route pushed in front from a table keyed on their destination.
// One sub-control, instantiated twice with different constructor
// arguments, guards both the route's and the IPv4 hop limits.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_SRCROUTE = 0x88b6;
#define MAX_HOPS 6
const PortId_t CPU_PORT = (PortId_t)32w0xfe;

error {
    RouteTooLong,
    RouteVersion
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

// The route header: which protocol follows the hop list, and a budget of
// hops the packet may still take.
header route_t {
    bit<4>  version;
    bit<4>  reserved;
    bit<8>  budget;
    bit<16> etherType;
}

header hop_t {
    bit<1>  bos;
    bit<3>  priority;
    bit<4>  reserved;
    bit<8>  port;
    bit<16> label;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

struct headers_t {
    ethernet_t      ethernet;
    route_t         route;
    hop_t[MAX_HOPS] hops;
    ipv4_t          ipv4;
}

struct route_info_t {
    bit<8> hopCount;
    bit<8> lastIndex;
    bit<3> priority;
}

struct metadata_t {
    route_info_t route;
    bool         expired;
    bool         fromHost;
}

parser RouteParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.route = { hopCount = 0, lastIndex = 0, priority = 0 };
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_SRCROUTE: parse_route;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_route {
        pkt.extract(hdr.route);
        verify(hdr.route.version == 1, error.RouteVersion);
        transition parse_hop;
    }
    state parse_hop {
        pkt.extract(hdr.hops.next);
        meta.route.hopCount = meta.route.hopCount + 1;
        verify(meta.route.hopCount <= hdr.route.budget, error.RouteTooLong);
        transition select(hdr.hops.last.bos) {
            1: end_of_route;
            default: parse_hop;
        }
    }
    state end_of_route {
        meta.route.lastIndex = (bit<8>)hdr.hops.lastIndex;
        meta.route.priority = hdr.hops[0].priority;
        transition select(hdr.route.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

// Takes one off a hop limit, and says when the limit has run out.
control HopLimit(inout bit<8> limit, out bool expired)(bit<8> floor) {
    apply {
        if (limit <= floor) {
            expired = true;
        } else {
            expired = false;
            limit = limit - 1;
        }
    }
}

control RouteControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    HopLimit(0) routeBudget;
    HopLimit(1) ipv4Ttl;

    // A route of one, two or three hops for traffic from the host; the
    // hops are written in front of the packet below.
    action push_route(bit<8> hops, bit<8> p0, bit<8> p1, bit<8> p2, bit<16> label) {
        hdr.hops.push_front(3);
        hdr.hops[0] = { 0, 0, 0, p0, label };
        hdr.hops[1] = { 0, 0, 0, p1, label };
        hdr.hops[2] = { 0, 0, 0, p2, label };
        hdr.route.setValid();
        hdr.route = { version = 1, reserved = 0, budget = hops,
                      etherType = hdr.ethernet.etherType };
        hdr.ethernet.etherType = ETHERTYPE_SRCROUTE;
        meta.route.hopCount = hops;
    }
    action local_delivery() {
        send_to_port((PortId_t)32w0);
    }
    table host_routes {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { push_route; local_delivery; }
        const default_action = local_delivery();
        size = 2048;
    }

    // The front hop names the port; it is used up here.
    action forward_front() {
        send_to_port((PortId_t)(bit<32>)hdr.hops[0].port);
        meta.route.priority = hdr.hops[0].priority;
        hdr.hops.pop_front(1);
    }
    // The last hop: the route header and the list go.
    action deliver() {
        send_to_port((PortId_t)(bit<32>)hdr.hops[0].port);
        hdr.ethernet.etherType = hdr.route.etherType;
        hdr.route.setInvalid();
        hdr.hops.pop_front(MAX_HOPS);
    }
    @hidden
    action route_expired() {
        send_to_port(CPU_PORT);
    }
    table hop_action {
        key = {
            hdr.hops[0].bos      : exact @name("bos");
            hdr.hops[0].priority : ternary @name("priority");
        }
        actions = { forward_front; deliver; @defaultonly NoAction; }
        const entries = {
            (1, _) : deliver();
            (0, _) : forward_front();
        }
        const default_action = NoAction();
    }

    // Priorities the list asks for become the class of service.
    action set_cos(ClassOfService_t cos) {
        ostd.class_of_service = cos;
    }
    table priority_map {
        key = { meta.route.priority : exact @name("priority"); }
        actions = { set_cos; NoAction; }
        const default_action = NoAction();
        size = 8;
    }

    apply {
        meta.fromHost = !hdr.route.isValid();
        if (istd.parser_error != error.NoError) {
            route_expired();
            return;
        }
        if (meta.fromHost) {
            if (hdr.ipv4.isValid()) {
                ipv4Ttl.apply(hdr.ipv4.ttl, meta.expired);
                if (meta.expired) {
                    route_expired();
                    return;
                }
                if (host_routes.apply().hit) {
                    // Three hops were pushed: the unused front ones go.
                    if (meta.route.hopCount < 3) {
                        hdr.hops.pop_front(1);
                    }
                    if (meta.route.hopCount < 2) {
                        hdr.hops.pop_front(1);
                    }
                    hdr.hops[meta.route.hopCount - 1].bos = 1;
                }
            }
            exit;
        }
        routeBudget.apply(hdr.route.budget, meta.expired);
        if (meta.expired) {
            route_expired();
            exit;
        }
        switch (hop_action.apply().action_run) {
            deliver: {
                if (hdr.ipv4.isValid()) {
                    ipv4Ttl.apply(hdr.ipv4.ttl, meta.expired);
                }
            }
            default: {
                priority_map.apply();
            }
        }
    }
}

control RouteDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.route);
        pkt.emit(hdr.hops);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(RouteParser(), RouteControl(), RouteDeparser()) main;
