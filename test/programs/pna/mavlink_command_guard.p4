// Guard between a drone fleet's radio links and the ground network for
// MAVLink over UDP. The parser tells MAVLink 1 from MAVLink 2 by a peek at
// the start byte and reads either header into one header union; besides
// the two usual ports, the controller can name more MAVLink ports in a
// value set. A ternary policy table on the message id, the sender's system
// id and whether a MAVLink 2 frame is signed decides what may pass: in the
// constant entries, heartbeats and telemetry always pass, command messages
// only when signed and from a ground-station system id, and everything
// from MAVLink 1 but heartbeats is held back. Traffic that passes is
// metered per system id, and a yellow or red flow is sent to the slow
// uplink queue port instead of the fast one.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<8>  MAV1_STX = 0xfe;
const bit<8>  MAV2_STX = 0xfd;
const bit<8>  MAV2_SIGNED = 0x01;

const PortId_t FAST_PORT = (PortId_t) 32w1;
const PortId_t SLOW_PORT = (PortId_t) 32w2;
const PortId_t HOLD_PORT = (PortId_t) 32w9;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header mav1_t {
    bit<8> stx;
    bit<8> len;
    bit<8> seq;
    bit<8> sysid;
    bit<8> compid;
    bit<8> msgid;
}

header mav2_t {
    bit<8>  stx;
    bit<8>  len;
    bit<8>  incompatFlags;
    bit<8>  compatFlags;
    bit<8>  seq;
    bit<8>  sysid;
    bit<8>  compid;
    bit<24> msgid;
}

header_union mavlink_u {
    mav1_t v1;
    mav2_t v2;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    mavlink_u  mav;
}

struct mav_info_t {
    bit<2>  version;
    bit<8>  sysid;
    bit<24> msgid;
    bit<1>  signed;
}

struct metadata_t {
    mav_info_t info;
    bool       allowed;
}

parser MavParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) extra_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_UDP, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            14550: parse_mavlink;
            14540: parse_mavlink;
            extra_ports: parse_mavlink;
            default: accept;
        }
    }
    state parse_mavlink {
        transition select(pkt.lookahead<bit<8>>()) {
            MAV1_STX: parse_v1;
            MAV2_STX: parse_v2;
            default: accept;
        }
    }
    state parse_v1 {
        pkt.extract(hdr.mav.v1);
        meta.info.version = 1;
        meta.info.sysid = hdr.mav.v1.sysid;
        meta.info.msgid = (bit<24>) hdr.mav.v1.msgid;
        meta.info.signed = 0;
        transition accept;
    }
    state parse_v2 {
        pkt.extract(hdr.mav.v2);
        meta.info.version = 2;
        meta.info.sysid = hdr.mav.v2.sysid;
        meta.info.msgid = hdr.mav.v2.msgid;
        meta.info.signed = (bit<1>) (hdr.mav.v2.incompatFlags & MAV2_SIGNED);
        transition accept;
    }
}

control MavControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) perSystem;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) policyHits;

    action allow() {
        meta.allowed = true;
    }
    action hold() {
        meta.allowed = false;
    }
    table mav_policy {
        key = {
            meta.info.version : exact;
            meta.info.msgid   : ternary;
            meta.info.sysid   : ternary;
            meta.info.signed  : ternary;
        }
        actions = { allow; hold; }
        const entries = {
            // heartbeat, from anyone
            (1, 0, _, _)             : allow();
            (2, 0, _, _)             : allow();
            // COMMAND_INT, COMMAND_LONG, SET_MODE: signed, ground stations only
            (2, 75, 0xf0 &&& 0xf0, 1) : allow();
            (2, 76, 0xf0 &&& 0xf0, 1) : allow();
            (2, 11, 0xf0 &&& 0xf0, 1) : allow();
            (2, 75, _, _)            : hold();
            (2, 76, _, _)            : hold();
            (2, 11, _, _)            : hold();
            // the rest of MAVLink 2 is telemetry
            (2, _, _, _)             : allow();
        }
        const default_action = hold;
        pna_direct_counter = policyHits;
    }

    action to_port(PortId_t port) {
        send_to_port(port);
    }
    table ip_route {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { to_port; }
        default_action = to_port(HOLD_PORT);
        size = 128;
    }

    apply {
        if (hdr.mav.v1.isValid() || hdr.mav.v2.isValid()) {
            mav_policy.apply();
            if (!meta.allowed) {
                send_to_port(HOLD_PORT);
            } else {
                PNA_MeterColor_t color = perSystem.execute(meta.info.sysid);
                if (color == PNA_MeterColor_t.GREEN) {
                    send_to_port(FAST_PORT);
                } else {
                    send_to_port(SLOW_PORT);
                }
            }
        } else if (hdr.ipv4.isValid()) {
            ip_route.apply();
        } else {
            send_to_port(HOLD_PORT);
        }
    }
}

control MavDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.mav);
    }
}

PNA_NIC(MavParser(), MavControl(), MavDeparser()) main;
