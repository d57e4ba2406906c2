// An Ethernet ring protection (G.8032) node on the PNA NIC. The NIC has two
// ring ports, which carry S-tagged frames around the ring, and edge ports
// towards the customer, whose frames are untagged or C-tagged and get the
// service VLAN of their port pushed on the way into the ring. The ring's
// state machine runs in the controller, which writes the state of each
// ring port per protection instance (forwarding or blocked) into a
// register; the data path honours it for service frames in both
// directions and for the R-APS channel, which a blocked port receives but
// never passes on. R-APS messages (CFM opcode 40, sent to
// 01-19-A7-00-00-<ring id>) are copied to the controller through a
// policed punt, passed on round the ring unless this node sent them, and
// watched for a change of origin: a message without "do not flush" from
// a node (and blocked port) other than the last one moves the instance's
// flush epoch on. Stations are learnt from their source address; the
// controller's destination entries carry the epoch they were learnt in,
// and an entry of an older epoch floods as an unknown one would.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<16> ETHERTYPE_QINQ  = 0x88a8;
const bit<16> ETHERTYPE_CFM   = 0x8902;
const bit<8>  OPCODE_RAPS     = 40;
const bit<8>  RAPS_TLV_OFFSET = 32;
const bit<48> RAPS_GROUP      = 0x0119a7000000;
#define MAX_TAGS 2
#define INSTANCES 64

typedef bit<6>  ErpInstance_t;
typedef bit<7>  PortSlot_t;
typedef bit<8>  Epoch_t;
typedef bit<48> MacAddr_t;

error { CfmVersion, RapsTlvOffset }

header ethernet_t {
    MacAddr_t dstAddr;
    MacAddr_t srcAddr;
    bit<16>   etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

// The common header of every CFM PDU.
header cfm_t {
    bit<3> mdLevel;
    bit<5> version;
    bit<8> opcode;
    bit<8> flags;
    bit<8> tlvOffset;
}

// The R-APS specific information: request, status flags and the sender.
header raps_t {
    bit<4>    request;
    bit<4>    subcode;
    bit<1>    rb;
    bit<1>    dnf;
    bit<1>    bpr;
    bit<5>    statusReserved;
    MacAddr_t nodeId;
    bit<192>  reserved;
}

struct headers_t {
    ethernet_t       eth;
    vlan_t[MAX_TAGS] vlan;
    cfm_t            cfm;
    raps_t           raps;
}

enum bit<4> RapsRequest_t { NR = 0, MS = 7, SF = 11, FS = 13, EVENT = 14 }

enum bit<2> PortState_t { FORWARDING = 0, BLOCKED = 1, FAILED = 2 }

enum bit<8> Reason_t {
    OK = 0, NOT_IN_RING = 1, BLOCKED_IN = 2, BLOCKED_OUT = 3, OWN_RAPS = 4,
    RAPS_ON_EDGE = 5, UNPROTECTED = 6, PUNTED = 7, BAD_PDU = 8
}

enum bit<2> Role_t { NONE = 0, RING = 1, EDGE = 2 }

struct port_info_t {
    Role_t   role;
    bit<1>   side;
    PortId_t peer;
    bit<8>   ring;
}

struct metadata_t {
    port_info_t      port;
    bit<12>          vid;
    ErpInstance_t    instance;
    MirrorSessionId_t edge_copies;
    PortId_t         out_port;
    bool             to_ring;
    bit<1>           out_side;
    Epoch_t          entry_epoch;
    bool             known;
    PNA_MeterColor_t punt_colour;
    Reason_t         reason;
}

parser ErpsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_CFM: parse_cfm;
            default: accept;
        }
    }
    // A third tag overflows the stack and ends the parse.
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_CFM: parse_cfm;
            default: accept;
        }
    }
    state parse_cfm {
        pkt.extract(hdr.cfm);
        verify(hdr.cfm.version == 0, error.CfmVersion);
        transition select(hdr.cfm.opcode) {
            OPCODE_RAPS: parse_raps;
            default: accept;
        }
    }
    state parse_raps {
        verify(hdr.cfm.tlvOffset == RAPS_TLV_OFFSET, error.RapsTlvOffset);
        pkt.extract(hdr.raps);
        transition accept;
    }
}

control ErpsControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    // Written by the controller: the state of ring port (instance, side).
    Register<PortState_t, PortSlot_t>(2 * INSTANCES) port_state;
    // Per instance: the flush epoch and a hash of the last origin seen.
    Register<Epoch_t, ErpInstance_t>(INSTANCES) flush_epoch;
    Register<bit<16>, ErpInstance_t>(INSTANCES) last_origin;
    Register<MacAddr_t, bit<1>>(1) own_node_id;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) origin_hash;
    Counter<bit<64>, Reason_t>(16, PNA_CounterType_t.PACKETS) reasons;
    Counter<bit<64>, bit<10>>(1024, PNA_CounterType_t.PACKETS_AND_BYTES) raps_seen;
    DirectMeter(PNA_MeterType_t.PACKETS) punt_meter;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) punt_traffic;

    action ring_port(bit<1> side, PortId_t peer, bit<8> ring) {
        meta.port = { Role_t.RING, side, peer, ring };
        meta.vid = hdr.vlan[0].vid;
    }
    // An edge port's frames enter the ring by its uplink, the ring port of
    // side 1.
    action edge_port(bit<12> service_vid, bit<8> ring, PortId_t uplink) {
        meta.port = { role = Role_t.EDGE, side = 0, peer = uplink, ring = ring };
        meta.vid = service_vid;
    }
    action not_in_ring() { meta.reason = Reason_t.NOT_IN_RING; }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { ring_port; edge_port; not_in_ring; }
        const default_action = not_in_ring();
        size = 64;
    }

    // The VLANs of a ring are split into protection instances by range.
    action protected_by(ErpInstance_t instance, MirrorSessionId_t edge_copies) {
        meta.instance = instance;
        meta.edge_copies = edge_copies;
    }
    action unprotected() { meta.reason = Reason_t.UNPROTECTED; }
    table instances {
        key = {
            meta.port.ring : exact @name("ring");
            meta.vid       : range @name("vid");
        }
        actions = { protected_by; unprotected; }
        default_action = unprotected();
        size = 256;
    }

    // CFM frames of the ring's levels that the controller sees: R-APS to
    // the ring's group address, and continuity checks to the CFM groups.
    action punt() {
        punt_traffic.count();
        meta.punt_colour = punt_meter.execute();
    }
    action ignore() { punt_traffic.count(); }
    table cfm_punts {
        key = {
            hdr.eth.dstAddr   : ternary @name("dst");
            hdr.cfm.opcode    : exact @name("opcode");
            hdr.cfm.mdLevel   : range @name("level");
        }
        actions = { punt; ignore; }
        const default_action = ignore();
        const entries = {
            (RAPS_GROUP &&& 0xffffffffff00, OPCODE_RAPS, 0 .. 7) : punt();
            (0x0180c2000030 &&& 0xfffffffffff0, 1, 5 .. 7) : punt();
        }
        pna_direct_meter = punt_meter;
        pna_direct_counter = punt_traffic;
        size = 8;
    }

    // Source learning: a new station is added with its port.
    action station(PortId_t port) { meta.out_port = port; restart_expire_timer(); }
    action learn() {
        add_entry("station", istd.input_port, (ExpireTimeProfileId_t)2);
    }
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
        size = 16384;
    }

    // Destinations the controller installs, each with its learning epoch.
    action forward(PortId_t port, bit<1> via_ring, bit<1> side, Epoch_t epoch) {
        meta.out_port = port;
        meta.to_ring = via_ring == 1;
        meta.out_side = side;
        meta.entry_epoch = epoch;
        meta.known = true;
    }
    action flood() { meta.known = false; }
    table destinations {
        key = {
            meta.vid        : exact @name("vid");
            hdr.eth.dstAddr : exact @name("mac");
        }
        actions = { forward; flood; }
        const default_action = flood();
        size = 16384;
    }

    action push_service_tag() {
        hdr.vlan.push_front(1);
        hdr.vlan[0].setValid();
        hdr.vlan[0] = { 0, 0, meta.vid, hdr.eth.etherType };
        hdr.eth.etherType = ETHERTYPE_QINQ;
    }
    action pop_service_tag() {
        hdr.eth.etherType = hdr.vlan[0].etherType;
        hdr.vlan.pop_front(1);
    }

    apply {
        meta.reason = Reason_t.OK;
        bool from_ring = false;
        switch (ports.apply().action_run) {
            ring_port: { from_ring = true; }
            edge_port: {}
            not_in_ring: {
                reasons.count(meta.reason);
                drop_packet();
                return;
            }
        }
        if (from_ring && !hdr.vlan[0].isValid()) {
            meta.reason = Reason_t.BAD_PDU;
        } else {
            instances.apply();
        }
        if (meta.reason != Reason_t.OK) {
            reasons.count(meta.reason);
            drop_packet();
            return;
        }

        PortSlot_t in_slot = meta.instance ++ meta.port.side;
        PortSlot_t peer_slot = meta.instance ++ ~meta.port.side;
        PortState_t in_state = from_ring ? port_state.read(in_slot) : PortState_t.FORWARDING;
        PortState_t peer_state = port_state.read(peer_slot);

        if (hdr.cfm.isValid()) {
            cfm_punts.apply();
            if (!hdr.raps.isValid()) {
                // Other CFM frames end here.
                if (meta.punt_colour != PNA_MeterColor_t.RED) {
                    mirror_packet((MirrorSlotId_t)1, PNA_MIRROR_SESSION_TO_CPU);
                }
                reasons.count(Reason_t.PUNTED);
                drop_packet();
                return;
            }
            raps_seen.count(meta.instance ++ hdr.raps.request);
            if (!from_ring) {
                meta.reason = Reason_t.RAPS_ON_EDGE;
            } else {
                if (meta.punt_colour != PNA_MeterColor_t.RED) {
                    mirror_packet((MirrorSlotId_t)1, PNA_MIRROR_SESSION_TO_CPU);
                }
                MacAddr_t me = own_node_id.read(0);
                if (hdr.raps.nodeId == me) {
                    // Our own message came round the ring.
                    meta.reason = Reason_t.OWN_RAPS;
                } else if (in_state == PortState_t.FAILED) {
                    meta.reason = Reason_t.BLOCKED_IN;
                } else {
                    if (hdr.raps.dnf == 0 && hdr.raps.request != RapsRequest_t.NR) {
                        bit<16> origin = origin_hash.get_hash({ hdr.raps.nodeId, hdr.raps.bpr });
                        bit<16> last = last_origin.read(meta.instance);
                        if (origin != last) {
                            Epoch_t epoch = flush_epoch.read(meta.instance);
                            flush_epoch.write(meta.instance, epoch + 1);
                            last_origin.write(meta.instance, origin);
                        }
                    }
                    if (in_state == PortState_t.BLOCKED || peer_state != PortState_t.FORWARDING) {
                        // The R-APS channel stops at a blocked port.
                        meta.reason = Reason_t.PUNTED;
                    } else {
                        send_to_port(meta.port.peer);
                    }
                }
            }
            reasons.count(meta.reason);
            if (meta.reason != Reason_t.OK) {
                drop_packet();
            }
            return;
        }

        // Service frames.
        if (in_state != PortState_t.FORWARDING) {
            reasons.count(Reason_t.BLOCKED_IN);
            drop_packet();
            return;
        }
        if (stations.apply().hit && meta.out_port != istd.input_port) {
            // The station moved: the controller relearns it.
            mirror_packet((MirrorSlotId_t)2, PNA_MIRROR_SESSION_TO_CPU);
        }
        destinations.apply();
        Epoch_t current = flush_epoch.read(meta.instance);
        if (meta.known && meta.entry_epoch != current) {
            meta.known = false;
        }
        if (meta.known) {
            if (meta.to_ring) {
                // Out of the ring port the entry names, if that one forwards.
                PortState_t out_state = port_state.read(meta.instance ++ meta.out_side);
                if (out_state != PortState_t.FORWARDING) {
                    reasons.count(Reason_t.BLOCKED_OUT);
                    drop_packet();
                    return;
                }
                if (!from_ring) {
                    push_service_tag();
                }
            } else if (from_ring) {
                pop_service_tag();
            }
            send_to_port(meta.out_port);
        } else {
            // Unknown or stale: round the ring (if the peer port forwards)
            // and, through the instance's session, to its edge ports.
            mirror_packet((MirrorSlotId_t)0, meta.edge_copies);
            if (from_ring) {
                if (peer_state == PortState_t.FORWARDING) {
                    send_to_port(meta.port.peer);
                } else {
                    drop_packet();
                }
            } else if (peer_state == PortState_t.FORWARDING) {
                push_service_tag();
                send_to_port(meta.port.peer);
            } else {
                drop_packet();
            }
        }
        reasons.count(Reason_t.OK);
    }
}

control ErpsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.cfm);
        pkt.emit(hdr.raps);
    }
}

PNA_NIC(ErpsParser(), ErpsControl(), ErpsDeparser()) main;
