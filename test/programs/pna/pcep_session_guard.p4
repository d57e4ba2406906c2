// Guard in front of a path computation element for PCEP sessions (TCP
// port 4189). The parser reads the TCP options as one varbit field, as
// long as the data offset says, and the PCEP common header and the header
// of the first object after them. A PCEP packet must come from a
// configured PCC peer, with the IPv4 TTL at 255 (the generalized TTL
// security mechanism), and carry a known message type with a length that
// at least covers its common header; anything else goes to the quarantine
// port. Accepted messages go to the PCE's port with a per-peer DSCP,
// keepalives are counted per session in a register, and every PCErr and
// Close is also mirrored to the monitoring session so that operators see
// sessions fail. The IPv4 checksum is recomputed after the DSCP change.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> PCEP_PORT = 4189;
const bit<8>  GTSM_TTL = 255;

const bit<8> PCEP_OPEN = 1;
const bit<8> PCEP_KEEPALIVE = 2;
const bit<8> PCEP_PCERR = 6;
const bit<8> PCEP_CLOSE = 7;

const PortId_t PCE_PORT = (PortId_t) 32w1;
const PortId_t UPLINK_PORT = (PortId_t) 32w2;
const PortId_t QUARANTINE_PORT = (PortId_t) 32w6;
const MirrorSlotId_t MONITOR_SLOT = (MirrorSlotId_t) 8w2;
const MirrorSessionId_t MONITOR_SESSION = (MirrorSessionId_t) 16w12;

error { BadPcepVersion }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header tcp_options_t {
    varbit<320> options;
}

header pcep_t {
    bit<3>  version;
    bit<5>  flags;
    bit<8>  msgType;
    bit<16> length;
}

header pcep_object_t {
    bit<8>  objClass;
    bit<4>  objType;
    bit<2>  res;
    bit<1>  pFlag;
    bit<1>  iFlag;
    bit<16> objLength;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    pcep_t        pcep;
    pcep_object_t object;
}

struct metadata_t {
    bit<16> session;
    bool    peerKnown;
}

parser PcepParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.PacketTooShort);
        pkt.extract(hdr.tcpOptions, (bit<32>) (hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.srcPort, hdr.tcp.dstPort) {
            (PCEP_PORT, _): parse_pcep;
            (_, PCEP_PORT): parse_pcep;
            default: accept;
        }
    }
    state parse_pcep {
        pkt.extract(hdr.pcep);
        verify(hdr.pcep.version == 1, error.BadPcepVersion);
        transition select(hdr.pcep.msgType) {
            PCEP_KEEPALIVE: accept;
            default: parse_object;
        }
    }
    state parse_object {
        pkt.extract(hdr.object);
        transition accept;
    }
}

control PcepControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<16>>(4096) keepalives;

    action pcc_peer(bit<16> session, bit<6> dscp) {
        meta.session = session;
        meta.peerKnown = true;
        hdr.ipv4.dscp = dscp;
    }
    action unknown_peer() {
        meta.peerKnown = false;
    }
    table pcc_peers {
        key = {
            hdr.ipv4.srcAddr : exact;
            hdr.ipv4.dstAddr : exact;
        }
        actions = { pcc_peer; @defaultonly unknown_peer; }
        const default_action = unknown_peer;
        size = 4096;
    }

    action quarantine() {
        send_to_port(QUARANTINE_PORT);
    }
    action to_pce() {
        send_to_port(PCE_PORT);
    }
    action to_pce_and_monitor() {
        send_to_port(PCE_PORT);
        mirror_packet(MONITOR_SLOT, MONITOR_SESSION);
    }
    // Message types of RFC 5440, 8231 and 8281, and a length that holds
    // at least the common header (and an object, for those that have one).
    table message_check {
        key = {
            hdr.pcep.msgType : exact;
            hdr.pcep.length  : range;
        }
        actions = { to_pce; to_pce_and_monitor; quarantine; }
        const entries = {
            (PCEP_OPEN, 12 .. 0xffff)      : to_pce();
            (PCEP_KEEPALIVE, 4 .. 4)       : to_pce();
            (3, 8 .. 0xffff)               : to_pce();    // PCReq
            (4, 8 .. 0xffff)               : to_pce();    // PCRep
            (5, 8 .. 0xffff)               : to_pce();    // PCNtf
            (PCEP_PCERR, 8 .. 0xffff)      : to_pce_and_monitor();
            (PCEP_CLOSE, 8 .. 0xffff)      : to_pce_and_monitor();
            (10, 8 .. 0xffff)              : to_pce();    // PCRpt
            (11, 8 .. 0xffff)              : to_pce();    // PCUpd
            (12, 8 .. 0xffff)              : to_pce();    // PCInitiate
        }
        const default_action = quarantine;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            send_to_port(QUARANTINE_PORT);
        } else if (hdr.pcep.isValid()) {
            pcc_peers.apply();
            if (!meta.peerKnown || hdr.ipv4.ttl != GTSM_TTL) {
                send_to_port(QUARANTINE_PORT);
            } else {
                message_check.apply();
                if (hdr.pcep.msgType == PCEP_KEEPALIVE) {
                    keepalives.write(meta.session, keepalives.read(meta.session) + 1);
                }
            }
        } else {
            send_to_port(UPLINK_PORT);
        }
    }
}

control PcepDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipCsum;
    apply {
        ipCsum.clear();
        ipCsum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                     hdr.ipv4.totalLen, hdr.ipv4.identification,
                     hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipCsum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.pcep);
        pkt.emit(hdr.object);
    }
}

PNA_NIC(PcepParser(), PcepControl(), PcepDeparser()) main;
