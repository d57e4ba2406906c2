// Media Redundancy Protocol (IEC 62439-2) ring client on a two-port
// industrial NIC. MRP frames (EtherType 0x88e3, in an 802.1Q tag or not)
// start with a version and a TLV; a table on the TLV type tells what to
// do, and a switch on its action runs it: the manager's test frames are
// forwarded from one ring port to the other, and the ring state they
// carry (open or closed) and the timestamp of the last test frame are
// kept in registers for the host; topology changes are counted there too,
// and they and link changes go on around the ring; frames of a manager this
// client does not know, or of an unknown version, go to the host. Other
// traffic is bridged between the ring ports and the host port by a table
// on the destination MAC.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_MRP = 0x88e3;
const bit<16> MRP_VERSION = 1;

const PortId_t RING_A = (PortId_t) 32w1;
const PortId_t RING_B = (PortId_t) 32w2;
const PortId_t HOST_PORT = (PortId_t) 32w0;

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

header mrp_t {
    bit<16> version;
    bit<8>  tlvType;
    bit<8>  tlvLength;
}

// MRP_Test, MRP_TopologyChange and MRP_LinkDown/Up share this start.
header mrp_common_t {
    bit<16> priority;
    bit<48> sa;
    bit<16> portRole;
    bit<16> ringState;
    bit<16> transitions;
    bit<32> timestamp;
}

struct headers_t {
    ethernet_t   ethernet;
    vlan_t       vlan;
    mrp_t        mrp;
    mrp_common_t common;
}

struct metadata_t {
    bit<16> etherType;
}

parser MrpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.etherType = hdr.ethernet.etherType;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_MRP: parse_mrp;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.etherType = hdr.vlan.etherType;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_MRP: parse_mrp;
            default: accept;
        }
    }
    state parse_mrp {
        pkt.extract(hdr.mrp);
        transition select(hdr.mrp.version, hdr.mrp.tlvType) {
            (MRP_VERSION, 0x02 &&& 0xfe): parse_common;   // test, topology change
            (MRP_VERSION, 0x04 &&& 0xfe): parse_common;   // link down, link up
            default: accept;
        }
    }
    state parse_common {
        pkt.extract(hdr.common);
        transition accept;
    }
}

control MrpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<1>>(1) ringState;
    Register<bit<32>, bit<1>>(1) lastTest;
    Register<bit<32>, bit<1>>(1) topologyChanges;

    // The port a frame goes on to: the host's frames enter the ring by A.
    PortId_t other = RING_A;

    action test_frame() { }
    action topology_change() { }
    action link_change() { }
    action to_host() { }
    table mrp_kind {
        key = {
            hdr.mrp.version : exact;
            hdr.mrp.tlvType : exact;
            hdr.common.isValid() : exact;
        }
        actions = { test_frame; topology_change; link_change; to_host; }
        const entries = {
            (MRP_VERSION, 0x02, true) : test_frame();
            (MRP_VERSION, 0x03, true) : topology_change();
            (MRP_VERSION, 0x04, true) : link_change();
            (MRP_VERSION, 0x05, true) : link_change();
        }
        const default_action = to_host;
    }

    // The manager's address: frames of another ring's manager are not ours.
    table our_domain {
        key = { hdr.common.sa : exact; }
        actions = { NoAction; }
        size = 4;
    }

    action bridge(PortId_t port) {
        send_to_port(port);
    }
    action flood_other() {
        send_to_port(other);
    }
    table macs {
        key = { hdr.ethernet.dstAddr : exact; }
        actions = { bridge; flood_other; }
        default_action = flood_other;
        size = 2048;
    }

    apply {
        if (istd.input_port == RING_A) {
            other = RING_B;
        }
        if (!hdr.mrp.isValid()) {
            macs.apply();
            return;
        }
        if (!our_domain.apply().hit) {
            send_to_port(HOST_PORT);
            return;
        }
        switch (mrp_kind.apply().action_run) {
            test_frame: {
                ringState.write(0, hdr.common.ringState);
                lastTest.write(0, hdr.common.timestamp);
                send_to_port(other);
            }
            topology_change: {
                topologyChanges.write(0, topologyChanges.read(0) + 1);
                send_to_port(other);
            }
            link_change: {
                send_to_port(other);
            }
            default: {
                send_to_port(HOST_PORT);
            }
        }
    }
}

control MrpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.mrp);
        pkt.emit(hdr.common);
    }
}

PNA_NIC(MrpParser(), MrpControl(), MrpDeparser()) main;
