// An AppleTalk Phase 2 router on a PNA NIC, for the legacy printers and
// file servers a museum network still runs. EtherTalk frames are 802.3
// with an LLC/SNAP header (the Apple OUI and protocol type DDP or AARP).
// Extended DDP packets are routed on their destination network number:
// each port's cable range (a range of network numbers) and the routes to
// other networks are ranges in one table, whose entries the control plane
// (running RTMP) orders by priority. A routed packet's hop count grows by
// one, and one past 15 is discarded to the control plane (the DDP checksum
// starts after the hop count, so it stays right). Packets for a network
// on one of the router's cables go to the node's address the control plane
// learnt through AARP, or to the AppleTalk broadcast address. AARP, and
// DDP for this router's own node (RTMP, ZIP, NBP), go to the control plane.
#include <core.p4>
#include <pna.p4>

const bit<24> OUI_APPLE = 0x080007;
const bit<24> OUI_NONE = 0;
const bit<16> SNAP_DDP = 0x809b;
const bit<16> SNAP_AARP = 0x80f3;

const PortId_t CPU_PORT = (PortId_t) 0xfffffffd;

const bit<4> MAX_HOPS = 15;

enum bit<8> ddp_type_t {
    RTMP_RESPONSE = 1,
    NBP           = 2,
    ATP           = 3,
    AEP           = 4,
    RTMP_REQUEST  = 5,
    ZIP           = 6,
    ADSP          = 7
}

error {
    NotEtherTalk
}

// 802.3: a length where Ethernet II has its type.
header ieee8023_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> length;
}

header llc_snap_t {
    bit<8>  dsap;
    bit<8>  ssap;
    bit<8>  ctrl;
    bit<24> oui;
    bit<16> protocol;
}

header ddp_t {
    bit<2>     zero;
    bit<4>     hopCount;
    bit<10>    length;
    bit<16>    checksum;
    bit<16>    dstNet;
    bit<16>    srcNet;
    bit<8>     dstNode;
    bit<8>     srcNode;
    bit<8>     dstSocket;
    bit<8>     srcSocket;
    ddp_type_t ddpType;
}

struct headers_t {
    ieee8023_t ethernet;
    llc_snap_t snap;
    ddp_t      ddp;
}

enum route_kind_t {
    NONE,
    DIRECT,
    VIA_ROUTER,
    LOCAL
}

struct route_t {
    route_kind_t kind;
    bit<48>      next_mac;
}

struct metadata_t {
    bool    aarp;
    route_t route;
}

parser AtalkParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.length) {
            0 .. 1500: parse_snap;
            default: accept;
        }
    }
    state parse_snap {
        pkt.extract(hdr.snap);
        transition select(hdr.snap.dsap, hdr.snap.ssap, hdr.snap.ctrl, hdr.snap.oui, hdr.snap.protocol) {
            (0xaa, 0xaa, 0x03, OUI_APPLE, SNAP_DDP): parse_ddp;
            (0xaa, 0xaa, 0x03, OUI_NONE, SNAP_AARP): parse_aarp;
            default: not_ethertalk;
        }
    }
    state not_ethertalk {
        verify(false, error.NotEtherTalk);
        transition accept;
    }
    state parse_aarp {
        meta.aarp = true;
        transition accept;
    }
    state parse_ddp {
        pkt.extract(hdr.ddp);
        transition accept;
    }
}

control AtalkControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) route_use;

    action on_cable(PortId_t port) {
        meta.route.kind = route_kind_t.DIRECT;
        send_to_port(port);
        route_use.count();
    }
    action via_router(PortId_t port, bit<48> router_mac) {
        meta.route.kind = route_kind_t.VIA_ROUTER;
        meta.route.next_mac = router_mac;
        send_to_port(port);
        route_use.count();
    }
    action for_this_router() {
        meta.route.kind = route_kind_t.LOCAL;
        send_to_port(CPU_PORT);
        route_use.count();
    }
    action unreachable() {
        meta.route.kind = route_kind_t.NONE;
        send_to_port(CPU_PORT);
        route_use.count();
    }

    table routes {
        key = {
            hdr.ddp.dstNet  : range @name("network");
            hdr.ddp.dstNode : ternary @name("node");
        }
        actions = { on_cable; via_router; for_this_router; unreachable; }
        const default_action = unreachable();
        pna_direct_counter = route_use;
        size = 4096;
    }

    // The node address of each directly attached node, learnt through
    // AARP by the control plane.
    action node_mac(bit<48> mac) {
        hdr.ethernet.dstAddr = mac;
    }
    action broadcast() {
        hdr.ethernet.dstAddr = 0x090007ffffff;
    }
    table cable_nodes {
        key = {
            hdr.ddp.dstNet  : exact;
            hdr.ddp.dstNode : exact;
        }
        actions = { node_mac; broadcast; }
        const default_action = broadcast();
        size = 1024;
    }

    apply {
        if (!hdr.ddp.isValid()) {
            send_to_port(CPU_PORT);
            return;
        }
        switch (routes.apply().action_run) {
            for_this_router:
            unreachable: {
                return;
            }
            on_cable: {
                if (hdr.ddp.dstNode == 0xff) {
                    broadcast();
                } else {
                    cable_nodes.apply();
                }
            }
            via_router: {
                hdr.ethernet.dstAddr = meta.route.next_mac;
            }
        }
        if (hdr.ddp.hopCount == MAX_HOPS) {
            send_to_port(CPU_PORT);
            return;
        }
        hdr.ddp.hopCount = hdr.ddp.hopCount + 1;
    }
}

control AtalkDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.snap);
        pkt.emit(hdr.ddp);
    }
}

PNA_NIC(AtalkParser(), AtalkControl(), AtalkDeparser()) main;
