// A monitor of UniDirectional Link Detection (UDLD) on the NIC of a
// server with fibre uplinks. UDLD frames go to 01:00:0C:CC:CC:CC with an
// 802.3 length, an LLC/SNAP header (AA-AA-03, Cisco OUI, protocol 0x0111)
// and a small header of version, opcode, flags and checksum. The NIC
// keeps, per port, the time the last probe or echo arrived in a register,
// and counts each opcode per port. UDLD frames go to the host port of the
// link agent, which runs the protocol; other SNAP frames to the UDLD
// address are dropped.
// Ordinary traffic passes to the port the controller sets for each
// uplink.
#include <core.p4>
#include <pna.p4>

const bit<48> UDLD_MULTICAST = 0x01000ccccccc;
const bit<24> SNAP_LLC = 0xaaaa03;
const bit<24> OUI_CISCO = 0x00000c;
const bit<16> PID_UDLD = 0x0111;
const bit<3>  UDLD_VERSION = 1;

typedef bit<5> Opcode_t;
const Opcode_t OP_PROBE = 1;
const Opcode_t OP_ECHO  = 2;
const Opcode_t OP_FLUSH = 3;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> lengthOrType; }
header snap_t { bit<24> llc; bit<24> oui; bit<16> pid; }
header udld_t { bit<3> version; Opcode_t opcode; bit<8> flags; bit<16> checksum; }

struct headers_t {
    ethernet_t ethernet;
    snap_t     snap;
    udld_t     udld;
}

struct metadata_t {
    PortId_t agent;
    PortId_t uplink;
}

parser UdldParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        // An 802.3 length (at most 1500) means an LLC header follows.
        transition select(hdr.ethernet.dstAddr, hdr.ethernet.lengthOrType) {
            (UDLD_MULTICAST, 0 .. 1500): parse_snap;
            default: accept;
        }
    }
    state parse_snap {
        pkt.extract(hdr.snap);
        transition select(hdr.snap.llc, hdr.snap.oui, hdr.snap.pid) {
            (SNAP_LLC, OUI_CISCO, PID_UDLD): parse_udld;
            default: accept;
        }
    }
    state parse_udld {
        pkt.extract(hdr.udld);
        transition accept;
    }
}

control UdldControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, PortIdUint_t>(64) last_heard;
    // Index: port * 4 + opcode (0: unknown opcode).
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) per_opcode;

    action uplink(PortId_t agent, PortId_t forward_to) {
        meta.agent = agent;
        meta.uplink = forward_to;
    }
    action not_uplink() { drop_packet(); exit; }
    table uplinks {
        key = { istd.input_port : exact @name("port"); }
        actions = { uplink; @defaultonly not_uplink; }
        const default_action = not_uplink();
        size = 64;
    }

    action opcode_slot(bit<2> slot) {
        bit<8> port = (bit<8>) (PortIdUint_t) istd.input_port;
        per_opcode.count(port << 2 | (bit<8>) slot);
    }
    table opcodes {
        key = { hdr.udld.opcode : exact @name("opcode"); }
        actions = { opcode_slot; }
        const default_action = opcode_slot(0);
        const entries = {
            OP_PROBE : opcode_slot(1);
            OP_ECHO  : opcode_slot(2);
            OP_FLUSH : opcode_slot(3);
        }
    }

    apply {
        uplinks.apply();
        if (hdr.udld.isValid()) {
            opcodes.apply();
            if (hdr.udld.version == UDLD_VERSION
                    && (hdr.udld.opcode == OP_PROBE || hdr.udld.opcode == OP_ECHO)) {
                bit<32> now = (bit<32>) ((TimestampUint_t) istd.timestamp >> 20);
                last_heard.write((PortIdUint_t) istd.input_port, now);
            }
            send_to_port(meta.agent);
        } else if (hdr.snap.isValid()) {
            drop_packet();
        } else {
            send_to_port(meta.uplink);
        }
    }
}

control UdldDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.snap);
        pkt.emit(hdr.udld);
    }
}

PNA_NIC(UdldParser(), UdldControl(), UdldDeparser()) main;
