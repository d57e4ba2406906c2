// A source-routed fabric switch on v1model. At the fabric edge an IPv4
// packet from a host gets its whole path: the tenant's prefix picks a route
// group, a flow hash one of its routes, and the route's hops (an output port
// each) are pushed in front of the packet under a small fabric header. In
// the fabric a switch reads the first hop only: a forward hop is popped and
// the packet leaves on its port, a deliver hop also removes the fabric
// header (the inner TTL is decremented, its checksum redone), and a punt hop
// goes to the CPU. Tenants entering the fabric are metered, routes counted,
// and a register keeps each route's last use for the control plane to age.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_FABRIC = 0x88b5;
const bit<9> FIRST_FABRIC_PORT = 32;
const bit<9> CPU_PORT = 255;

typedef bit<12> route_t;

enum bit<8> HopKind {
    FORWARD = 1,
    DELIVER = 2,
    PUNT    = 3
}

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header fabric_h {
    bit<8>  tenant;
    bit<8>  hop_count;
    bit<16> inner_type;
}

header hop_h {
    HopKind kind;
    bit<7>  reserved;
    bit<9>  port;
    bit<8>  last;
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

header ports_h {
    bit<16> sport;
    bit<16> dport;
}

struct headers_t {
    ethernet_h       ethernet;
    fabric_h         fabric;
    hop_h[6]         hops;
    ipv4_h           ipv4;
    ports_h          ports;
}

struct route_choice_t {
    bit<16> group;
    bit<4>  members;
    bit<4>  member;
}

struct edge_t {
    bit<8>         tenant;
    route_choice_t choice;
    route_t        route;
    bit<2>         color;
}

struct metadata_t {
    edge_t  edge;
    bit<16> l4_sport;
    bit<16> l4_dport;
}

bool is_fabric_port(in bit<9> port) {
    return port >= FIRST_FABRIC_PORT && port != CPU_PORT;
}

hop_h make_hop(in HopKind kind, in bit<9> port, in bool last) {
    return { kind = kind, reserved = 0, port = port, last = last ? 8w1 : 8w0 };
}

parser FabricParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    inout standard_metadata_t std) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_FABRIC: parse_fabric;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_fabric {
        pkt.extract(hdr.fabric);
        transition parse_hop;
    }
    state parse_hop {
        pkt.extract(hdr.hops.next);
        transition select(hdr.hops.last.last) {
            0: parse_hop;
            default: parse_inner;
        }
    }
    state parse_inner {
        transition select(hdr.fabric.inner_type) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.frag_offset) {
            (6, 0): parse_ports;
            (17, 0): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.l4_sport = hdr.ports.sport;
        meta.l4_dport = hdr.ports.dport;
        transition accept;
    }
}

control FabricVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control FabricIngress(inout headers_t hdr, inout metadata_t meta,
                      inout standard_metadata_t std) {
    meter<bit<8>>(256, MeterType.bytes) tenant_rate;
    counter<route_t>(4096, CounterType.packets_and_bytes) route_packets;
    register<bit<48>, route_t>(4096) route_last_used;

    action drop() {
        mark_to_drop(std);
    }

    action set_group(bit<8> tenant, bit<16> group, bit<4> members) {
        meta.edge.tenant = tenant;
        meta.edge.choice = { group = group, members = members, member = 0 };
    }

    table tenant_prefixes {
        key = {
            std.ingress_port : exact;
            hdr.ipv4.dst     : lpm;
        }
        actions = { set_group; drop; }
        default_action = drop();
        size = 8192;
    }

    action push_common(route_t route, bit<8> hops) {
        meta.edge.route = route;
        hdr.fabric = { tenant = meta.edge.tenant, hop_count = hops,
                       inner_type = hdr.ethernet.ether_type };
        hdr.ethernet.ether_type = ETHERTYPE_FABRIC;
    }

    action route_two(route_t route, bit<9> p1, bit<9> p2) {
        push_common(route, 2);
        hdr.hops.push_front(2);
        hdr.hops[0] = make_hop(HopKind.FORWARD, p1, false);
        hdr.hops[1] = make_hop(HopKind.DELIVER, p2, true);
    }

    action route_three(route_t route, bit<9> p1, bit<9> p2, bit<9> p3) {
        push_common(route, 3);
        hdr.hops.push_front(3);
        hdr.hops[0] = make_hop(HopKind.FORWARD, p1, false);
        hdr.hops[1] = make_hop(HopKind.FORWARD, p2, false);
        hdr.hops[2] = make_hop(HopKind.DELIVER, p3, true);
    }

    table routes {
        key = {
            meta.edge.choice.group  : exact;
            meta.edge.choice.member : exact;
        }
        actions = { route_two; route_three; drop; }
        default_action = drop();
        size = 16384;
    }

    // The kind is a key too: a deliver hop's port numbers host ports.
    action send(bit<9> port) {
        std.egress_spec = port;
    }

    table hop_ports {
        key = {
            hdr.hops[0].kind : exact;
            hdr.hops[0].port : exact;
        }
        actions = { send; drop; }
        default_action = drop();
        size = 1024;
    }

    apply {
        if (!hdr.fabric.isValid()) {
            if (!hdr.ipv4.isValid() || is_fabric_port(std.ingress_port)) {
                drop();
                return;
            }
            tenant_prefixes.apply();
            tenant_rate.execute_meter(meta.edge.tenant, meta.edge.color);
            if (meta.edge.color == 2) {
                drop();
                exit;
            }
            hash(meta.edge.choice.member, HashAlgorithm.crc32, 4w0,
                 { hdr.ipv4.src, hdr.ipv4.dst, hdr.ipv4.protocol, meta.l4_sport, meta.l4_dport },
                 meta.edge.choice.members);
            if (!routes.apply().hit) {
                return;
            }
            route_packets.count(meta.edge.route);
            route_last_used.write(meta.edge.route, std.ingress_global_timestamp);
        }
        if (!hdr.hops[0].isValid() || hdr.fabric.hop_count == 0) {
            drop();
            exit;
        }
        hop_ports.apply();
        switch (hdr.hops[0].kind) {
            HopKind.FORWARD: {
                hdr.hops.pop_front(1);
                hdr.fabric.hop_count = hdr.fabric.hop_count - 1;
            }
            HopKind.DELIVER: {
                hdr.hops.pop_front(1);
                hdr.ethernet.ether_type = hdr.fabric.inner_type;
                hdr.fabric.setInvalid();
                if (hdr.ipv4.isValid()) {
                    hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
                }
            }
            HopKind.PUNT: {
                std.egress_spec = CPU_PORT;
            }
            default: {
                drop();
            }
        }
    }
}

control FabricEgress(inout headers_t hdr, inout metadata_t meta,
                     inout standard_metadata_t std) { apply { } }

control FabricCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid() && !hdr.fabric.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control FabricDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.fabric);
        pkt.emit(hdr.hops);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

V1Switch(FabricParser(), FabricVerify(), FabricIngress(), FabricEgress(),
         FabricCompute(), FabricDeparser()) main;
