// GTP-U path management in the NIC of a user-plane node: the echo requests
// a peer sends to test the path (over IPv4, UDP 2152) are answered here with
// an echo response that carries the node's restart counter in a recovery
// information element, and the peer's requests are counted in a register
// per peer, where the control plane reads when it last heard from each.
// A request must carry a sequence number (the S flag), and the response
// echoes it. Error indications and end markers, and requests from peers
// the control plane does not know, go to the host's GTP daemon; user
// traffic (G-PDUs) passes to the host's user plane.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_GTPU = 2152;
const bit<8>  IE_RECOVERY = 14;
const PortId_t DAEMON_VPORT = (PortId_t)32w0x100;
const PortId_t USER_PLANE_VPORT = (PortId_t)32w0x101;

typedef bit<9> Peer_t;

enum bit<8> GtpType_t {
    ECHO_REQUEST      = 1,
    ECHO_RESPONSE     = 2,
    ERROR_INDICATION  = 26,
    END_MARKER        = 254,
    G_PDU             = 255
}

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

header gtpu_t {
    bit<3>    version;
    bit<1>    protocolType;
    bit<1>    spare;
    bit<1>    extPresent;
    bit<1>    seqPresent;
    bit<1>    npduPresent;
    GtpType_t msgType;
    bit<16>   msgLen;       // bytes after the first 8
    bit<32>   teid;
}

// Present when any of the E, S and PN flags is set.
header gtpu_opt_t {
    bit<16> seqNo;
    bit<8>  npdu;
    bit<8>  nextExt;
}

header recovery_ie_t {
    bit<8> type;
    bit<8> restartCounter;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    gtpu_t        gtpu;
    gtpu_opt_t    gtpu_opt;
    recovery_ie_t recovery;
}

struct ip_words_t {
    bit<16> totalLen;
    bit<16> ttlAndProtocol;
}

struct metadata_t {
    Peer_t     peer;
    ip_words_t ipIn;
}

parser GtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PORT_GTPU: parse_gtpu;
            default: accept;
        }
    }
    state parse_gtpu {
        pkt.extract(hdr.gtpu);
        transition select(hdr.gtpu.version, hdr.gtpu.extPresent, hdr.gtpu.seqPresent,
                          hdr.gtpu.npduPresent) {
            (1, 0, 0, 0): accept;
            (1, _, _, _): parse_gtpu_opt;
            default: accept;
        }
    }
    state parse_gtpu_opt {
        pkt.extract(hdr.gtpu_opt);
        transition accept;
    }
}

control GtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<64>, Peer_t>(512) last_echo;
    Register<bit<32>, Peer_t>(512) echo_count;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) by_type;

    bit<8> restartCounter = 0;

    action to_daemon() {
        send_to_port(DAEMON_VPORT);
    }
    action to_user_plane() {
        send_to_port(USER_PLANE_VPORT);
    }
    action peer(Peer_t idx, bit<8> restarts) {
        meta.peer = idx;
        restartCounter = restarts;
    }
    table peers {
        key = {
            hdr.ipv4.srcAddr : exact @name("peer");
            hdr.ipv4.dstAddr : exact @name("local");
        }
        actions = { peer; @defaultonly to_daemon; }
        const default_action = to_daemon();
        size = 512;
    }

    action answer() {
        hdr.gtpu.msgType = GtpType_t.ECHO_RESPONSE;
        hdr.gtpu.extPresent = 0;
        hdr.gtpu.npduPresent = 0;
        hdr.gtpu_opt.npdu = 0;
        hdr.gtpu_opt.nextExt = 0;
        hdr.recovery.setValid();
        hdr.recovery = { IE_RECOVERY, restartCounter };
        // The response is the optional word and the recovery element;
        // whatever else the request carried stays behind the datagram's
        // new end, where the lengths leave it out.
        hdr.gtpu.msgLen = 4 + 2;
        hdr.udp.length = 8 + 8 + hdr.gtpu.msgLen;
        hdr.ipv4.totalLen = 20 + hdr.udp.length;
        hdr.udp.checksum = 0;
        bit<16> port = hdr.udp.srcPort;
        hdr.udp.srcPort = hdr.udp.dstPort;
        hdr.udp.dstPort = port;
        bit<32> addr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = addr;
        hdr.ipv4.ttl = 64;
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        send_to_port(istd.input_port);
    }
    // By message type; a request without a sequence number is the
    // daemon's to refuse.
    table dispatch {
        key = {
            hdr.gtpu.msgType    : exact @name("type");
            hdr.gtpu.seqPresent : ternary @name("s_flag");
        }
        actions = { answer; to_daemon; to_user_plane; }
        const entries = {
            (GtpType_t.ECHO_REQUEST, 1)     : answer();
            (GtpType_t.ECHO_REQUEST, _)     : to_daemon();
            (GtpType_t.G_PDU, _)            : to_user_plane();
            (GtpType_t.ERROR_INDICATION, _) : to_daemon();
            (GtpType_t.END_MARKER, _)       : to_daemon();
        }
        const default_action = to_daemon();
        pna_direct_counter = by_type;
    }

    apply {
        meta.ipIn = { hdr.ipv4.totalLen, hdr.ipv4.ttl ++ hdr.ipv4.protocol };
        if (!hdr.gtpu.isValid()) {
            to_user_plane();
            return;
        }
        // Path management is for known peers only; user traffic is not
        // looked up.
        if (hdr.gtpu.msgType != GtpType_t.G_PDU && !peers.apply().hit) {
            return;
        }
        switch (dispatch.apply().action_run) {
            answer: {
                last_echo.write(meta.peer, (bit<64>)istd.timestamp);
                echo_count.write(meta.peer, echo_count.read(meta.peer) |+| 1);
            }
            default: { }
        }
    }
}

control GtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        // Swapped addresses leave the sum as it was; the length and the
        // TTL may have changed.
        ip_sum.set_state(~hdr.ipv4.hdrChecksum);
        ip_sum.subtract({meta.ipIn.totalLen, meta.ipIn.ttlAndProtocol});
        ip_sum.add({hdr.ipv4.totalLen, hdr.ipv4.ttl, hdr.ipv4.protocol});
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.gtpu);
        pkt.emit(hdr.gtpu_opt);
        pkt.emit(hdr.recovery);
    }
}

PNA_NIC(GtpParser(), GtpControl(), GtpDeparser()) main;
