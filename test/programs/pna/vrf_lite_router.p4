// A VRF-lite IPv4 router on a SmartNIC: each (port, VLAN) sub-interface
// belongs to one VRF, and each VRF has its own routes, so tenants may use
// the same addresses. The NIC routes between sub-interfaces: frames to the
// router MAC of the sub-interface are looked up in the routing table of its
// VRF (longest prefix), sent to a next hop (its MAC, the egress
// sub-interface and that interface's MAC), with the TTL lowered and the
// header checksum patched. Route leaking between VRFs is just a route
// whose next hop is in another VRF. Routes may also say the address is the
// router's own (to the host), or discard the traffic (null route).
//
// Packets with IP options, an expiring TTL or a bad header checksum go to
// the host, which answers with ICMP; frames that are not for the router are
// bridged by the host too. Direct counters count the route and next-hop
// hits; a register counts the null-routed packets per VRF.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

typedef bit<10> Vrf_t;
typedef bit<16> NextHop_t;

error { BadIpv4Checksum }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<12> vid;
    bit<8>  origTtl;
}

parser VrfParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) { ETHERTYPE_IPV4: parse_ipv4; default: accept; }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.origTtl = hdr.ipv4.ttl;
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                 hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ck.get() == 0, error.BadIpv4Checksum);
        transition accept;
    }
}

control VrfControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) route_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) next_hop_hits;
    Register<bit<32>, Vrf_t>(1024) null_routed;

    Vrf_t vrf = 0;
    bit<48> routerMac = 0;
    NextHop_t nextHop = 0;

    action sub_interface(Vrf_t vrf_id, bit<48> router_mac) { vrf = vrf_id; routerMac = router_mac; }
    action not_routed() { send_to_port(HOST_VPORT); exit; }
    table sub_interfaces {
        key = {
            istd.input_port : exact @name("port");
            meta.vid        : exact @name("vid");
        }
        actions = { sub_interface; not_routed; }
        const default_action = not_routed();
        size = 4096;
    }

    action via(NextHop_t id) { route_hits.count(); nextHop = id; }
    action local() { route_hits.count(); send_to_port(HOST_VPORT); exit; }
    action null_route() {
        route_hits.count();
        null_routed.write(vrf, null_routed.read(vrf) + 1);
        send_to_port(SINK_VPORT);
        exit;
    }
    table routes {
        key = {
            vrf              : exact @name("vrf");
            hdr.ipv4.dstAddr : lpm @name("destination");
        }
        actions = { via; local; null_route; }
        const default_action = null_route();
        pna_direct_counter = route_hits;
        size = 65536;
    }

    action rewrite(bit<48> dst_mac, bit<48> src_mac, PortId_t port, bit<12> vid) {
        next_hop_hits.count();
        hdr.ethernet.dstAddr = dst_mac;
        hdr.ethernet.srcAddr = src_mac;
        hdr.vlan.vid = vid;
        send_to_port(port);
    }
    action unresolved() { next_hop_hits.count(); send_to_port(HOST_VPORT); exit; }
    table next_hops {
        key = { nextHop : exact @name("next_hop"); }
        actions = { rewrite; unresolved; }
        const default_action = unresolved();
        pna_direct_counter = next_hop_hits;
        size = 16384;
    }

    apply {
        if (!hdr.ipv4.isValid() || !hdr.vlan.isValid() || istd.parser_error != error.NoError) {
            send_to_port(HOST_VPORT);
            return;
        }
        sub_interfaces.apply();
        if (hdr.ethernet.dstAddr != routerMac || hdr.ipv4.ihl != 5 || hdr.ipv4.ttl <= 1) {
            send_to_port(HOST_VPORT);
            return;
        }
        routes.apply();
        next_hops.apply();
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
}

control VrfDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.set_state(~hdr.ipv4.hdrChecksum);
        ck.subtract({ meta.origTtl, hdr.ipv4.protocol });
        ck.add({ hdr.ipv4.ttl, hdr.ipv4.protocol });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(VrfParser(), VrfControl(), VrfDeparser()) main;
