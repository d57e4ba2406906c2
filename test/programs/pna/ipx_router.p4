// A router for Novell IPX on the PNA NIC, for a plant that still runs
// legacy NetWare hosts. Both framings are parsed: Ethernet II (type 0x8137)
// and raw 802.3, where the length field is followed by the IPX checksum
// 0xFFFF (seen with a lookahead). The destination network picks the next
// hop by its longest prefix (summarised networks), a neighbour table gives
// the next hop's node address and port, and the transport-control field
// counts hops: a packet that has crossed 15 routers is dropped, as IPX
// RIP does. Type-20 (NetBIOS) broadcasts are not routed.
#include <core.p4>
#include <pna.p4>

typedef bit<32> IpxNet_t;
typedef bit<48> IpxNode_t;

const bit<16> ETHERTYPE_IPX = 0x8137;
const bit<4>  IPX_MAX_HOPS = 15;

enum bit<8> IpxPacketType_t {
    UNKNOWN = 0,
    RIP     = 1,
    ECHO    = 2,
    ERROR   = 3,
    PEP     = 4,
    SPX     = 5,
    NCP     = 17,
    NETBIOS = 20
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> typeOrLength;
}

header ipx_t {
    bit<16>   checksum;
    bit<16>   length;
    bit<4>    reserved;
    bit<4>    hops;
    bit<8>    packetType;
    IpxNet_t  dstNet;
    IpxNode_t dstNode;
    bit<16>   dstSocket;
    IpxNet_t  srcNet;
    IpxNode_t srcNode;
    bit<16>   srcSocket;
}

struct headers_t {
    ethernet_t ethernet;
    ipx_t      ipx;
}

struct metadata_t {
    bit<16> nextHop;
    bool    raw8023;
}

parser IpxParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.typeOrLength) {
            ETHERTYPE_IPX: parse_ipx;
            0 .. 1500: parse_raw;
            default: accept;
        }
    }
    state parse_raw {
        transition select(pkt.lookahead<bit<16>>()) {
            0xFFFF: parse_raw_ipx;
            default: accept;
        }
    }
    state parse_raw_ipx {
        meta.raw8023 = true;
        transition parse_ipx;
    }
    state parse_ipx {
        pkt.extract(hdr.ipx);
        transition accept;
    }
}

control IpxControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) route_hits;

    action drop() {
        drop_packet();
    }
    action local_delivery(PortId_t port) {
        send_to_port(port);
    }
    action via(bit<16> nextHop) {
        route_hits.count();
        meta.nextHop = nextHop;
    }
    action unreachable() {
        route_hits.count();
        drop_packet();
    }
    table routes {
        key = { hdr.ipx.dstNet : lpm @name("dst_net"); }
        actions = { via; unreachable; }
        const default_action = unreachable();
        pna_direct_counter = route_hits;
        size = 4096;
    }

    action to_neighbour(IpxNode_t node, IpxNode_t routerMac, PortId_t port) {
        hdr.ethernet.srcAddr = routerMac;
        hdr.ethernet.dstAddr = node;
        send_to_port(port);
    }
    table neighbours {
        key = { meta.nextHop : exact @name("next_hop"); }
        actions = { to_neighbour; drop; }
        const default_action = drop();
        size = 256;
    }

    // Packets for the router's own networks go to the host vport.
    table local_nets {
        key = {
            hdr.ipx.dstNet  : exact @name("dst_net");
            hdr.ipx.dstNode : ternary @name("dst_node");
        }
        actions = { local_delivery; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    apply {
        if (!hdr.ipx.isValid()) {
            drop_packet();
            return;
        }
        if (hdr.ipx.hops >= IPX_MAX_HOPS ||
            hdr.ipx.packetType == (bit<8>)IpxPacketType_t.NETBIOS) {
            drop_packet();
            return;
        }
        if (local_nets.apply().hit) {
            return;
        }
        hdr.ipx.hops = hdr.ipx.hops + 1;
        switch (routes.apply().action_run) {
            via: { neighbours.apply(); }
            unreachable: {}
        }
    }
}

control IpxDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipx);
    }
}

PNA_NIC(IpxParser(), IpxControl(), IpxDeparser()) main;
