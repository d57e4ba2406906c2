// An HSR (High-availability Seamless Redundancy) ring node on the PNA NIC.
// The NIC has two ring ports and one host port. A frame from the host gets
// an HSR tag with the node's next sequence number and leaves on both ring
// ports at once: ring A directly, ring B through a mirror session. A frame
// from the ring is passed on to the other ring port unless this node sent
// it or already saw it (duplicate discard by source and sequence number);
// frames for the host lose their tag on the way up. Supervision frames are
// parsed down to their TLVs, and each announced node is learnt into an
// add-on-miss table that ages out nodes that fall silent.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_HSR  = 0x892F;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_SUPERVISION = 0x88FB;
const bit<48> SUPERVISION_GROUP = 0x01154e000100;
const bit<8>  TLV_END = 0;
#define MAX_TLVS 3
#define DUP_SLOTS 1024

typedef bit<10> DupSlot_t;

error { SupervisionVersion }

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

header hsr_t {
    bit<4>  path;
    bit<12> lsduSize;
    bit<16> seqNr;
    bit<16> etherType;
}

header supervision_t {
    bit<4>  path;
    bit<12> version;
    bit<16> seqNr;
}

// Node (23), RedBox (30) and VDAN (31) TLVs all carry one MAC address.
header sup_tlv_t {
    bit<8>  type;
    bit<8>  len;
    bit<48> mac;
}

header sup_end_t {
    bit<8> type;
    bit<8> len;
}

header ipv4_len_t {
    bit<8>  versionIhl;
    bit<8>  diffserv;
    bit<16> totalLen;
}

struct headers_t {
    ethernet_t          eth;
    vlan_t              vlan;
    hsr_t               hsr;
    supervision_t       sup;
    sup_tlv_t[MAX_TLVS] tlvs;
    sup_end_t           sup_end;
    ipv4_len_t          ipv4;
}

enum bit<2> Side_t { HOST = 0, RING_A = 1, RING_B = 2 }

enum bit<8> Event_t {
    SENT      = 0,
    FORWARDED = 1,
    DELIVERED = 2,
    DUPLICATE = 3,
    OWN_FRAME = 4,
    UNTAGGED  = 5,
    POLICED   = 6,
    SUPERVISION = 7
}

struct metadata_t {
    Side_t           side;
    PortId_t         other_ring;
    bool             duplicate;
    bool             own;
    bool             moved;
    bit<48>          redbox;
    PNA_MeterColor_t colour;
}

parser HsrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_HSR: parse_hsr;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_HSR: parse_hsr;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_hsr {
        pkt.extract(hdr.hsr);
        // The last octet of the supervision group address is configurable.
        transition select(hdr.hsr.etherType, hdr.eth.dstAddr) {
            (ETHERTYPE_SUPERVISION, SUPERVISION_GROUP &&& 0xffffffffff00): parse_supervision;
            (ETHERTYPE_IPV4, _): parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
    state parse_supervision {
        pkt.extract(hdr.sup);
        verify(hdr.sup.version <= 1, error.SupervisionVersion);
        transition parse_tlv;
    }
    state parse_tlv {
        bit<16> peek = pkt.lookahead<bit<16>>();
        transition select(peek[15:8], peek[7:0]) {
            (TLV_END, 0): parse_end;
            (20 .. 31, 6): parse_mac_tlv;
            default: accept;
        }
    }
    state parse_mac_tlv {
        pkt.extract(hdr.tlvs.next);
        transition parse_tlv;
    }
    state parse_end {
        pkt.extract(hdr.sup_end);
        transition accept;
    }
}

// Duplicate discard: one slot per hashed source address remembers the
// last sequence number seen from it, with a bit that marks the slot used.
control DuplicateFilter(in bit<48> source, in bit<16> seq, out bool duplicate) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) slot_hash;
    Register<bit<17>, DupSlot_t>(DUP_SLOTS) last_seen;

    apply {
        DupSlot_t slot = slot_hash.get_hash({ source })[9:0];
        bit<17> last = last_seen.read(slot);
        duplicate = last == (1w1 ++ seq);
        last_seen.write(slot, 1w1 ++ seq);
    }
}

// The LSDU size counts the octets after the source address: tag, payload
// and the VLAN tag if there is one. Only IPv4 payloads give their length.
bit<12> lsdu_size(in headers_t hdr) {
    bit<16> size = 0;
    if (hdr.ipv4.isValid()) {
        size = hdr.ipv4.totalLen + 6;
        if (hdr.vlan.isValid()) {
            size = size + 4;
        }
    }
    return size[11:0];
}

control HsrControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DuplicateFilter() dup_filter;
    Counter<bit<64>, Event_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) events;
    Register<bit<16>, bit<1>>(1) next_seq;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) node_frames;
    DirectMeter(PNA_MeterType_t.BYTES) class_meter;

    action ring_port(Side_t side, PortId_t other) {
        meta.side = side;
        meta.other_ring = other;
    }
    action host_port() {
        meta.side = Side_t.HOST;
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { ring_port; host_port; }
        const default_action = host_port();
        size = 8;
    }

    action own_address() { meta.own = true; }
    table own_addresses {
        key = { hdr.eth.srcAddr : exact @name("mac"); }
        actions = { own_address; NoAction; }
        const default_action = NoAction();
        size = 4;
    }

    // Nodes announced by supervision frames, keyed by the first TLV's MAC;
    // each entry keeps the RedBox the node was announced behind (0: none).
    action node_seen(bit<48> redbox) {
        node_frames.count();
        meta.moved = redbox != meta.redbox;
        restart_expire_timer();
    }
    action new_node() {
        node_frames.count();
        meta.moved = true;
        add_entry("node_seen", meta.redbox, (ExpireTimeProfileId_t)2);
    }
    @noWarn("ignore-prop")
    table nodes {
        key = { hdr.tlvs[0].mac : exact @name("node"); }
        actions = { @tableonly node_seen; @defaultonly new_node; }
        const default_action = new_node();
        add_on_miss = true;
        pna_direct_counter = node_frames;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 512;
    }

    // Which ring frames the host wants: its own unicast addresses, and
    // group addresses it has joined (those travel on around the ring too).
    action to_host(PortId_t host) { send_to_port(host); }
    action host_and_ring(MirrorSessionId_t host_copy) {
        send_to_port(meta.other_ring);
        mirror_packet((MirrorSlotId_t)1, host_copy);
    }
    action ring_only() { send_to_port(meta.other_ring); }
    table delivery {
        key = { hdr.eth.dstAddr : ternary @name("dst"); }
        actions = { to_host; host_and_ring; ring_only; }
        const default_action = ring_only();
        size = 256;
    }

    // Host traffic classes by VLAN priority; the bulk classes are metered
    // so that they cannot crowd the ring.
    action critical() {}
    action bulk() { meta.colour = class_meter.execute(); }
    table host_classes {
        key = {
            hdr.vlan.isValid() : exact @name("tagged");
            hdr.vlan.pcp       : range @name("pcp");
        }
        actions = { critical; bulk; }
        const default_action = bulk();
        pna_direct_meter = class_meter;
        const entries = {
            (true, 6 .. 7) : critical();
            (true, 0 .. 5) : bulk();
            (false, 0 .. 7) : bulk();
        }
        size = 4;
    }

    action add_tag(bit<16> seq, bit<12> size) {
        hdr.hsr.setValid();
        hdr.hsr.path = 0;
        hdr.hsr.lsduSize = size;
        hdr.hsr.seqNr = seq;
        if (hdr.vlan.isValid()) {
            hdr.hsr.etherType = hdr.vlan.etherType;
            hdr.vlan.etherType = ETHERTYPE_HSR;
        } else {
            hdr.hsr.etherType = hdr.eth.etherType;
            hdr.eth.etherType = ETHERTYPE_HSR;
        }
    }
    action remove_tag() {
        if (hdr.vlan.isValid()) {
            hdr.vlan.etherType = hdr.hsr.etherType;
        } else {
            hdr.eth.etherType = hdr.hsr.etherType;
        }
        hdr.hsr.setInvalid();
    }
    action send_both(PortId_t ring_a, MirrorSessionId_t ring_b) {
        send_to_port(ring_a);
        mirror_packet((MirrorSlotId_t)0, ring_b);
    }
    table ring_out {
        key = {}
        actions = { send_both; }
        default_action = send_both((PortId_t)1, (MirrorSessionId_t)2);
        size = 1;
    }

    apply {
        ports.apply();
        if (meta.side == Side_t.HOST) {
            host_classes.apply();
            if (meta.colour == PNA_MeterColor_t.RED) {
                events.count(Event_t.POLICED);
                drop_packet();
                return;
            }
            bit<16> seq = next_seq.read(0);
            next_seq.write(0, seq + 1);
            add_tag(seq, lsdu_size(hdr));
            ring_out.apply();
            events.count(Event_t.SENT);
            return;
        }
        if (!hdr.hsr.isValid()) {
            // A ring carries only tagged frames.
            events.count(Event_t.UNTAGGED);
            drop_packet();
            return;
        }
        own_addresses.apply();
        dup_filter.apply(hdr.eth.srcAddr, hdr.hsr.seqNr, meta.duplicate);
        if (meta.own || meta.duplicate) {
            events.count(meta.own ? Event_t.OWN_FRAME : Event_t.DUPLICATE);
            drop_packet();
            return;
        }
        if (hdr.sup.isValid()) {
            if (hdr.tlvs[1].isValid()) {
                meta.redbox = hdr.tlvs[1].mac;
            }
            if (hdr.tlvs[0].isValid()) {
                nodes.apply();
            }
            events.count(Event_t.SUPERVISION);
            send_to_port(meta.other_ring);
            // The controller hears of a new node, or of one that moved.
            if (meta.moved) {
                mirror_packet((MirrorSlotId_t)2, PNA_MIRROR_SESSION_TO_CPU);
            }
            return;
        }
        switch (delivery.apply().action_run) {
            to_host: {
                remove_tag();
                events.count(Event_t.DELIVERED);
            }
            host_and_ring: {
                events.count(Event_t.DELIVERED);
                events.count(Event_t.FORWARDED);
            }
            ring_only: {
                events.count(Event_t.FORWARDED);
            }
        }
    }
}

control HsrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.hsr);
        pkt.emit(hdr.sup);
        pkt.emit(hdr.tlvs);
        pkt.emit(hdr.sup_end);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(HsrParser(), HsrControl(), HsrDeparser()) main;
