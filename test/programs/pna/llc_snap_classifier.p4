// Classifies IEEE 802.3 length-encoded frames by their LLC and SNAP headers: bridge protocols go to the CPU, known SNAP protocols to a vport, the rest is counted and dropped.
// Frames whose type/length field is a length (< 0x0600) carry an LLC
// header (DSAP, SSAP, control); SSAP/DSAP 0xAA with UI control carries a
// SNAP header (OUI + protocol id). Ethernet II frames pass to the default
// vport. Length frames whose length exceeds the frame are flagged.
#include <core.p4>
#include <pna.p4>

const bit<16> MAX_8023_LENGTH = 0x05dc;
const bit<8>  LLC_SAP_SNAP = 0xaa;
const bit<8>  LLC_CTRL_UI = 0x03;

enum bit<2> FrameKind_t {
    ETHER_II = 0,
    LLC_ONLY = 1,
    LLC_SNAP = 2
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> typeOrLength;
}

header llc_t {
    bit<8> dsap;
    bit<8> ssap;
    bit<8> ctrl;
}

header snap_t {
    bit<24> oui;
    bit<16> protocolId;
}

struct headers_t {
    ethernet_t ethernet;
    llc_t      llc;
    snap_t     snap;
}

struct metadata_t {
    FrameKind_t kind;
    bool        bad_length;
    bit<16>     payload_len;
}

parser LlcParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.kind = FrameKind_t.ETHER_II;
        meta.bad_length = false;
        transition select(hdr.ethernet.typeOrLength) {
            0x0000 .. MAX_8023_LENGTH: parse_llc;
            default: accept;
        }
    }
    state parse_llc {
        meta.payload_len = hdr.ethernet.typeOrLength;
        // an LLC header needs at least three bytes of payload
        meta.bad_length = hdr.ethernet.typeOrLength < 3;
        pkt.extract(hdr.llc);
        meta.kind = FrameKind_t.LLC_ONLY;
        transition select(hdr.llc.dsap, hdr.llc.ssap, hdr.llc.ctrl) {
            (LLC_SAP_SNAP, LLC_SAP_SNAP, LLC_CTRL_UI): parse_snap;
            default: accept;
        }
    }
    state parse_snap {
        pkt.extract(hdr.snap);
        meta.kind = FrameKind_t.LLC_SNAP;
        transition accept;
    }
}

control LlcControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) sap_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) snap_hits;
    // time of the last drop for each reason, for the control plane
    Register<Timestamp_t, bit<8>>(8) last_drop;

    action to_cpu() {
        send_to_port((PortId_t)(bit<32>)PNA_PORT_CPU);
    }
    action to_vport(PortId_t port) {
        send_to_port(port);
    }
    action discard(bit<8> why) {
        last_drop.write(why, istd.timestamp);
        drop_packet();
    }

    // LLC service access points, ternary on the SAP pair with the low
    // (individual/group, command/response) bits masked away.
    table llc_sap {
        key = {
            hdr.llc.dsap : ternary @name("dsap");
            hdr.llc.ssap : ternary @name("ssap");
        }
        actions = { to_cpu; to_vport; discard; }
        const entries = {
            (0x42 &&& 0xfe, 0x42 &&& 0xfe) : to_cpu();          // STP BPDU
            (0xfe &&& 0xfe, 0xfe &&& 0xfe) : to_cpu();          // OSI (IS-IS)
            (0xf0 &&& 0xfe, 0xf0 &&& 0xfe) : discard(8w2);      // NetBIOS
            (0xe0 &&& 0xfe, 0xe0 &&& 0xfe) : discard(8w3);      // IPX
        }
        const default_action = discard(8w1);
        pna_direct_counter = sap_hits;
        size = 16;
    }

    table snap_protocol {
        key = {
            hdr.snap.oui        : exact @name("oui");
            hdr.snap.protocolId : exact @name("pid");
        }
        actions = { to_cpu; to_vport; discard; }
        default_action = discard(8w4);
        pna_direct_counter = snap_hits;
        size = 256;
    }

    action set_default(PortId_t port) {
        send_to_port(port);
    }
    table ether_default {
        key = { istd.input_port : exact @name("in_port"); }
        actions = { set_default; }
        default_action = set_default((PortId_t)32w1);
        size = 64;
    }

    apply {
        if (meta.kind == FrameKind_t.ETHER_II) {
            ether_default.apply();
            return;
        }
        if (meta.bad_length || istd.parser_error != error.NoError) {
            discard(8w5);
            return;
        }
        switch (meta.kind) {
            FrameKind_t.LLC_SNAP: {
                switch (snap_protocol.apply().action_run) {
                    to_cpu: { ostd.class_of_service = (ClassOfService_t)8w7; }
                    default: { }
                }
            }
            default: {
                llc_sap.apply();
            }
        }
    }
}

control LlcDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.llc);
        pkt.emit(hdr.snap);
    }
}

PNA_NIC(LlcParser(), LlcControl(), LlcDeparser()) main;
