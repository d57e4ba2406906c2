// A TRILL RBridge on the PNA NIC. Native frames from access ports have
// their source learnt per VLAN and are wrapped in an outer Ethernet and
// TRILL header towards the egress RBridge's nickname, or onto a policed
// distribution tree when unknown or multi-destination. Frames from the
// network must come from a known adjacency, lose one hop, and are either
// decapsulated (our nickname) or sent to one of the equal-cost next hops
// by a hash of the inner flow; tree frames pass a reverse-path check.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_TRILL = 0x22F3;
const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<6>  INITIAL_HOPS = 0x3f;
#define MAX_OPT_WORDS 4

typedef bit<16> Nickname_t;

error { TrillVersion, TrillOptionsTooLong }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header trill_t {
    bit<2>     version;
    bit<2>     rsvd;
    bit<1>     multiDest;
    bit<5>     optLen;
    bit<6>     hopCount;
    Nickname_t egressNick;
    Nickname_t ingressNick;
}

header trill_opt_t {
    bit<32> word;
}

struct headers_t {
    ethernet_t                 outer_eth;
    vlan_t                     outer_vlan;
    trill_t                    trill;
    trill_opt_t[MAX_OPT_WORDS] opts;
    ethernet_t                 eth;
    vlan_t                     vlan;
}

enum bit<2> PortRole_t { UNKNOWN = 0, ACCESS = 1, NETWORK = 2 }

enum bit<8> Drop_t {
    BAD_PORT = 0, NOT_ADJACENT = 1, HOPS_EXPIRED = 2, RPF_FAIL = 3,
    BUM_POLICED = 4, NO_ROUTE = 5, PUNTED = 6
}

enum Decision_t { DROP, LOCAL, UNICAST, FLOOD }

struct metadata_t {
    bit<5>            opt_words;
    bit<12>           vid;
    PortRole_t        role;
    Decision_t        decision;
    Nickname_t        target;
    PortId_t          local_port;
    PortId_t          learnt_port;
    PNA_MeterColor_t  bum_colour;
    bit<16>           ecmp_index;
}

parser RBridgeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        // An outer header is recognised by its TRILL EtherType, right after
        // the MAC addresses or after one VLAN tag.
        bit<144> peek = pkt.lookahead<bit<144>>();
        transition select(peek[47:32], peek[15:0]) {
            (ETHERTYPE_TRILL, _): parse_outer;
            (ETHERTYPE_VLAN, ETHERTYPE_TRILL): parse_outer;
            default: parse_eth;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer_eth);
        transition select(hdr.outer_eth.etherType) {
            ETHERTYPE_VLAN: parse_outer_vlan;
            default: parse_trill;
        }
    }
    state parse_outer_vlan {
        pkt.extract(hdr.outer_vlan);
        transition parse_trill;
    }
    state parse_trill {
        pkt.extract(hdr.trill);
        verify(hdr.trill.version == 0, error.TrillVersion);
        verify(hdr.trill.optLen <= MAX_OPT_WORDS, error.TrillOptionsTooLong);
        meta.opt_words = hdr.trill.optLen;
        transition select(meta.opt_words) {
            0: parse_eth;
            default: parse_option;
        }
    }
    state parse_option {
        pkt.extract(hdr.opts.next);
        meta.opt_words = meta.opt_words - 1;
        transition select(meta.opt_words) {
            0: parse_eth;
            default: parse_option;
        }
    }
    state parse_eth {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition accept;
    }
}

// Checks a frame from the TRILL network and decides where it goes; the
// decision stays DROP for a frame that fails a check.
control TrillTransit(inout headers_t hdr, inout metadata_t meta,
                     in PortId_t in_port, in Nickname_t me, inout bit<8> reason) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) adj_traffic;

    action adjacent() { adj_traffic.count(); }
    action not_adjacent() { adj_traffic.count(); reason = (bit<8>)Drop_t.NOT_ADJACENT; }
    table adjacencies {
        key = {
            in_port                : exact @name("port");
            hdr.outer_eth.srcAddr  : exact @name("neighbour_mac");
            hdr.outer_vlan.isValid() : exact @name("tagged");
        }
        actions = { adjacent; not_adjacent; }
        const default_action = not_adjacent();
        pna_direct_counter = adj_traffic;
        size = 64;
    }

    action rpf_pass() {}
    action rpf_fail() { reason = (bit<8>)Drop_t.RPF_FAIL; }
    // A multi-destination frame must arrive on the port of the tree that
    // leads back to its ingress RBridge.
    table tree_rpf {
        key = {
            hdr.trill.egressNick  : exact @name("tree");
            hdr.trill.ingressNick : exact @name("ingress");
            in_port               : exact @name("port");
        }
        actions = { rpf_pass; rpf_fail; }
        const default_action = rpf_fail();
        size = 1024;
    }

    apply {
        switch (adjacencies.apply().action_run) {
            not_adjacent: { return; }
            default: {}
        }
        if (hdr.trill.hopCount == 0) {
            reason = (bit<8>)Drop_t.HOPS_EXPIRED;
            return;
        }
        hdr.trill.hopCount = hdr.trill.hopCount - 1;
        if (hdr.trill.multiDest == 1) {
            switch (tree_rpf.apply().action_run) {
                rpf_pass: { meta.decision = Decision_t.FLOOD; meta.target = hdr.trill.egressNick; }
                rpf_fail: {}
            }
        } else {
            meta.target = hdr.trill.egressNick;
            meta.decision = meta.target == me ? Decision_t.LOCAL : Decision_t.UNICAST;
        }
    }
}

control RBridgeControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    TrillTransit() transit;
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS) drops;
    DirectMeter(PNA_MeterType_t.PACKETS) bum_meter;
    Register<Nickname_t, bit<1>>(1) own_nickname;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) flow_hash;
    bit<8> reason = (bit<8>)Drop_t.NO_ROUTE;

    // Untagged frames of an access port belong to its native VLAN.
    action access_port(bit<12> native_vid) {
        meta.role = PortRole_t.ACCESS;
        meta.vid = hdr.vlan.isValid() ? hdr.vlan.vid : native_vid;
    }
    action network_port() { meta.role = PortRole_t.NETWORK; }
    table port_roles {
        key = { istd.input_port : exact @name("port"); }
        actions = { access_port; network_port; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    // Source learning on access ports: a new station is added with its port.
    action station(PortId_t port) { meta.learnt_port = port; restart_expire_timer(); }
    action learn() { add_entry("station", istd.input_port, (ExpireTimeProfileId_t)1); }
    @noWarn("ignore-prop")
    table stations {
        key = {
            meta.vid        : exact @name("vid");
            hdr.eth.srcAddr : exact @name("mac");
        }
        actions = { @tableonly station; @defaultonly learn; }
        const default_action = learn();
        add_on_miss = true;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 8192;
    }

    action police_bum() { meta.bum_colour = bum_meter.execute(); }
    table bum_policers {
        key = { istd.input_port : exact @name("port"); }
        actions = { police_bum; }
        const default_action = police_bum();
        pna_direct_meter = bum_meter;
        size = 256;
    }

    // Bridge control frames from access ports go to the controller only.
    action punt() { mirror_packet((MirrorSlotId_t)2, PNA_MIRROR_SESSION_TO_CPU); }
    table link_local {
        key = {
            hdr.eth.dstAddr   : ternary @name("mac");
            hdr.eth.etherType : ternary @name("type");
        }
        actions = { punt; NoAction; }
        const default_action = NoAction();
        const entries = {
            (0x0180c2000000 &&& 0xfffffffffff0, _) : punt();
            (0x0180c2000040 &&& 0xffffffffffff, _) : punt();
            (_, 0x88cc) : punt();
            (_, 0x888e) : punt();
        }
        size = 8;
    }

    action to_local(PortId_t port) { meta.decision = Decision_t.LOCAL; meta.local_port = port; }
    action to_rbridge(Nickname_t nick) { meta.decision = Decision_t.UNICAST; meta.target = nick; }
    action flood(Nickname_t tree) { meta.decision = Decision_t.FLOOD; meta.target = tree; }
    table destinations {
        key = {
            meta.vid        : exact @name("vid");
            hdr.eth.dstAddr : exact @name("mac");
        }
        actions = { to_local; to_rbridge; flood; }
        default_action = flood(0);
        size = 16384;
    }

    // Equal-cost next hops towards each RBridge nickname.
    action route(bit<16> first, bit<16> count) {
        meta.ecmp_index = flow_hash.get_hash(first,
            { hdr.eth.srcAddr, hdr.eth.dstAddr, meta.vid }, count);
    }
    action unreachable() { meta.decision = Decision_t.DROP; }
    table nick_routes {
        key = { meta.target : exact @name("nick"); }
        actions = { route; unreachable; }
        const default_action = unreachable();
        size = 1024;
    }

    action next_hop(bit<48> router_mac, bit<48> neighbour_mac, PortId_t port) {
        hdr.outer_eth.srcAddr = router_mac;
        hdr.outer_eth.dstAddr = neighbour_mac;
        send_to_port(port);
    }
    table next_hops {
        key = { meta.ecmp_index : exact @name("index"); }
        actions = { next_hop; unreachable; }
        const default_action = unreachable();
        size = 4096;
    }

    // One copy goes down each branch of the tree; the local copy is sent
    // through the tree's mirror session to the access ports.
    action tree_branch(bit<48> router_mac, PortId_t port, MirrorSessionId_t local_copies) {
        hdr.outer_eth.srcAddr = router_mac;
        hdr.outer_eth.dstAddr = 0x0180c2000040;
        send_to_port(port);
        mirror_packet((MirrorSlotId_t)0, local_copies);
    }
    table trees {
        key = { meta.target : exact @name("tree"); }
        actions = { tree_branch; unreachable; }
        const default_action = unreachable();
        size = 64;
    }

    action encapsulate(in Nickname_t ingress, in bit<1> multi) {
        hdr.outer_eth.setValid();
        hdr.outer_eth.etherType = ETHERTYPE_TRILL;
        hdr.trill = { 0, 0, multi, 0, INITIAL_HOPS, meta.target, ingress };
    }

    action decapsulate() {
        hdr.outer_eth.setInvalid();
        hdr.outer_vlan.setInvalid();
        hdr.trill.setInvalid();
        hdr.opts.pop_front(MAX_OPT_WORDS);
    }
    apply {
        meta.decision = Decision_t.DROP;
        bool lookup = false;
        bool from_trill = false;
        Nickname_t me = own_nickname.read(0);
        port_roles.apply();
        if (meta.role == PortRole_t.NETWORK && hdr.trill.isValid()) {
            transit.apply(hdr, meta, istd.input_port, me, reason);
            if (meta.decision == Decision_t.LOCAL) {
                decapsulate();
                lookup = true;
                from_trill = true;
            }
        } else if (meta.role == PortRole_t.ACCESS && !hdr.trill.isValid()) {
            if (stations.apply().hit && meta.learnt_port != istd.input_port) {
                // The station moved: the controller relearns it.
                mirror_packet((MirrorSlotId_t)1, PNA_MIRROR_SESSION_TO_CPU);
            }
            bool group = hdr.eth.dstAddr[40:40] == 1;
            if (group) {
                bum_policers.apply();
            }
            if (link_local.apply().hit) {
                reason = (bit<8>)Drop_t.PUNTED;
            } else if (group && meta.bum_colour == PNA_MeterColor_t.RED) {
                reason = (bit<8>)Drop_t.BUM_POLICED;
            } else {
                lookup = true;
            }
        } else {
            reason = (bit<8>)Drop_t.BAD_PORT;
        }

        if (lookup) {
            destinations.apply();
            if (from_trill) {
                // A decapsulated frame is never sent back into the network.
                if (meta.decision != Decision_t.LOCAL) {
                    meta.decision = Decision_t.DROP;
                }
            } else if (meta.decision == Decision_t.UNICAST) {
                encapsulate(me, 0);
            } else if (meta.decision == Decision_t.FLOOD) {
                encapsulate(me, 1);
            }
        }

        switch (meta.decision) {
            Decision_t.LOCAL: { send_to_port(meta.local_port); }
            Decision_t.UNICAST: {
                nick_routes.apply();
                if (meta.decision == Decision_t.UNICAST && hdr.outer_eth.isValid()) {
                    next_hops.apply();
                }
            }
            Decision_t.FLOOD: { if (hdr.outer_eth.isValid()) { trees.apply(); } }
            default: {}
        }
        if (meta.decision == Decision_t.DROP) {
            drops.count(reason);
            drop_packet();
        }
    }
}

control RBridgeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_vlan);
        pkt.emit(hdr.trill);
        pkt.emit(hdr.opts);
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
    }
}

PNA_NIC(RBridgeParser(), RBridgeControl(), RBridgeDeparser()) main;
