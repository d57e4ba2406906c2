// Priority flow control on the PNA NIC. MAC control frames from the link
// partner are absorbed here: a priority-based pause (one time for each of
// the eight classes its enable vector names) or a classic pause (one time
// for all classes) sets, per port and class, the time until which the
// class is paused, kept in a register. Pause times come in quanta of 512
// bit times, so the port's speed turns them into microseconds. Frames the
// host sends to the network are classed by their VLAN priority, or by
// their DSCP when untagged; a frame of a paused class goes back to the
// host's hold queue instead of onto the wire. Everything is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_MAC_CONTROL = 0x8808;
const bit<16> OPCODE_PAUSE = 0x0001;
const bit<16> OPCODE_PFC = 0x0101;
const bit<48> MAC_CONTROL_DST = 0x0180c2000001;

const PortId_t HOLD_PORT = (PortId_t) 32w0;
const MirrorSlotId_t HOLD_SLOT = (MirrorSlotId_t) 3;
const MirrorSessionId_t HOLD_SESSION = (MirrorSessionId_t) 12;

typedef bit<3> Class_t;
typedef bit<5> PortIndex_t;
typedef bit<8> PauseSlot_t;

enum bit<3> Event_t {
    PFC_FRAME    = 0,
    PAUSE_FRAME  = 1,
    BAD_CONTROL  = 2,
    SENT         = 3,
    HELD         = 4,
    RECEIVED     = 5
}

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

header mac_control_t {
    bit<16> opcode;
}

header pause_t {
    bit<16> quanta;
}

header pfc_t {
    bit<8> reserved;
    bit<8> enable;
}

header pfc_time_t {
    bit<16> quanta;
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

header_union control_body_t {
    pause_t pause;
    pfc_t   pfc;
}

struct headers_t {
    ethernet_t     ethernet;
    vlan_t         vlan;
    mac_control_t  macctl;
    control_body_t body;
    pfc_time_t[8]  times;
    ipv4_t         ipv4;
}

struct metadata_t {
    Class_t     cls;
    PortIndex_t port;
    bit<32>     usPerKiloQuanta;
    Event_t     event;
    bool        fromNet;
}

parser PfcParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_MAC_CONTROL: parse_control;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
    state parse_control {
        pkt.extract(hdr.macctl);
        transition select(hdr.macctl.opcode) {
            OPCODE_PAUSE: parse_pause;
            OPCODE_PFC: parse_pfc;
            default: accept;
        }
    }
    state parse_pause {
        pkt.extract(hdr.body.pause);
        transition accept;
    }
    state parse_pfc {
        pkt.extract(hdr.body.pfc);
        transition parse_time;
    }
    state parse_time {
        pkt.extract(hdr.times.next);
        transition select(hdr.times.lastIndex) {
            7: accept;
            default: parse_time;
        }
    }
}

// Whether a time stamp lies after another, across the wrap of the counter.
bool later(in bit<32> a, in bit<32> b) {
    return (int<32>)(a - b) > 0;
}

#define RECORD_IF_ENABLED(c) \
    if (hdr.body.pfc.enable[c:c] == 1) { record(c, hdr.times[c].quanta); }

control PfcControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, PauseSlot_t>(256) paused_until;
    Counter<bit<64>, Event_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) events;
    Counter<bit<32>, PauseSlot_t>(256, PNA_CounterType_t.PACKETS) pauses;
    bit<32> now;

    // --- Ports: their index in the register and their speed --------------
    action port_at(PortIndex_t index, bit<32> us_per_kquanta) {
        meta.port = index;
        meta.usPerKiloQuanta = us_per_kquanta;
    }
    action unknown_port() {
        meta.port = 31;
        meta.usPerKiloQuanta = 0;
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { port_at; unknown_port; }
        const default_action = unknown_port();
        size = 32;
    }

    action network_port() {
        meta.fromNet = true;
    }
    table uplinks {
        key = { istd.input_port : exact @name("port"); }
        actions = { network_port; NoAction; }
        const default_action = NoAction();
        size = 32;
    }

    // Sets the time until which one class of the port is paused; a time of
    // zero lets the class go at once.
    action record(in Class_t c, in bit<16> quanta) {
        PauseSlot_t slot = meta.port ++ c;
        bit<32> us = ((bit<32>)quanta * meta.usPerKiloQuanta) >> 10;
        paused_until.write(slot, now + us);
        pauses.count(slot);
    }

    // --- Where the host's frames go, and in which class --------------------
    action out_port(PortId_t port, PortIndex_t index) {
        send_to_port(port);
        meta.port = index;
    }
    action flood_to_host() {
        send_to_port(HOLD_PORT);
        meta.port = 31;
    }
    table l2 {
        key = {
            hdr.ethernet.dstAddr : exact @name("dmac");
            hdr.vlan.vid         : optional @name("vid");
        }
        actions = { out_port; flood_to_host; }
        const default_action = flood_to_host();
        size = 2048;
    }

    action class_of(Class_t c) {
        meta.cls = c;
    }
    table dscp_class {
        key = { hdr.ipv4.dscp : ternary @name("dscp"); }
        actions = { class_of; }
        const default_action = class_of(0);
        // Network control, voice, storage, then the rest by precedence.
        const entries = {
            6w48 &&& 6w0x38 : class_of(7);
            6w46            : class_of(5);
            6w26 &&& 6w0x3e : class_of(3);
            6w0  &&& 6w0x38 : class_of(0);
            6w8  &&& 6w0x38 : class_of(1);
            _               : class_of(2);
        }
    }

    apply {
        now = (bit<32>)(bit<64>)istd.timestamp;
        if (hdr.macctl.isValid()) {
            ports.apply();
            if (hdr.ethernet.dstAddr != MAC_CONTROL_DST || meta.port == 31) {
                meta.event = Event_t.BAD_CONTROL;
            } else if (hdr.body.pfc.isValid()) {
                meta.event = Event_t.PFC_FRAME;
                RECORD_IF_ENABLED(0)
                RECORD_IF_ENABLED(1)
                RECORD_IF_ENABLED(2)
                RECORD_IF_ENABLED(3)
                RECORD_IF_ENABLED(4)
                RECORD_IF_ENABLED(5)
                RECORD_IF_ENABLED(6)
                RECORD_IF_ENABLED(7)
            } else if (hdr.body.pause.isValid()) {
                meta.event = Event_t.PAUSE_FRAME;
                record(0, hdr.body.pause.quanta);
                record(1, hdr.body.pause.quanta);
                record(2, hdr.body.pause.quanta);
                record(3, hdr.body.pause.quanta);
                record(4, hdr.body.pause.quanta);
                record(5, hdr.body.pause.quanta);
                record(6, hdr.body.pause.quanta);
                record(7, hdr.body.pause.quanta);
            } else {
                meta.event = Event_t.BAD_CONTROL;
            }
            // Control frames end here.
            events.count(meta.event);
            drop_packet();
            exit;
        }

        meta.fromNet = false;
        uplinks.apply();
        if (meta.fromNet) {
            meta.event = Event_t.RECEIVED;
            send_to_port(HOLD_PORT);
            events.count(meta.event);
            return;
        }

        l2.apply();
        if (hdr.vlan.isValid()) {
            meta.cls = hdr.vlan.pcp;
        } else if (hdr.ipv4.isValid()) {
            dscp_class.apply();
        } else {
            meta.cls = 0;
        }
        meta.event = Event_t.SENT;
        if (meta.port != 31) {
            bit<32> until = paused_until.read(meta.port ++ meta.cls);
            if (later(until, now)) {
                meta.event = Event_t.HELD;
                mirror_packet(HOLD_SLOT, HOLD_SESSION);
                drop_packet();
            }
        }
        events.count(meta.event);
    }
}

control PfcDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.macctl);
        pkt.emit(hdr.body);
        pkt.emit(hdr.times);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(PfcParser(), PfcControl(), PfcDeparser()) main;
