// GTPv2-C path management on the NIC of an SGW/PGW control node: Echo
// Requests from peers are answered by the NIC, with the node's restart
// counter (kept by the host in a register) in the Recovery IE, and the
// Echo Responses to the host's own requests are absorbed, unless they show
// that the peer has restarted (its Recovery IE changed since the last
// response), which the host must hear of at once. Every other GTPv2-C
// message goes to the host's control-plane queue. The IEs of an echo are
// read one by one: the Recovery IE into its own header, the others (such
// as Sending Node Features) into a stack, whatever their length.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> GTPC_PORT = 2123;
const bit<8>  IE_RECOVERY = 3;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const PortId_t GTPC_VPORT = (PortId_t)32w0x180;
const bit<32> PEERS = 1024;

enum bit<8> GtpcMessage_t {
    ECHO_REQUEST  = 1,
    ECHO_RESPONSE = 2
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

header gtpv2_t {
    bit<3>        version;
    bit<1>        piggybacked;
    bit<1>        teidPresent;
    bit<1>        priorityPresent;
    bit<2>        spare;
    GtpcMessage_t messageType;
    bit<16>       length;
}

header gtpv2_teid_t {
    bit<32> teid;
}

header gtpv2_sequence_t {
    bit<24> sequence;
    bit<8>  spare;
}

header recovery_ie_t {
    bit<8>  type;
    bit<16> length;
    bit<4>  spare;
    bit<4>  instance;
    bit<8>  restartCounter;
}

header gtpv2_ie_t {
    bit<8>       type;
    bit<16>      length;
    bit<4>       spare;
    bit<4>       instance;
    varbit<2048> value;
}

struct headers_t {
    ethernet_t       ethernet;
    ipv4_t           ipv4;
    udp_t            udp;
    gtpv2_t          gtpc;
    gtpv2_teid_t     teid;
    gtpv2_sequence_t sequence;
    recovery_ie_t    recovery;
    gtpv2_ie_t[4]    ies;
}

struct metadata_t {
    bit<16> peer;
}

parser GtpcParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    // The bytes of IEs not read yet.
    bit<16> left;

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
            GTPC_PORT: parse_gtpc;
            default: accept;
        }
    }
    state parse_gtpc {
        pkt.extract(hdr.gtpc);
        transition select(hdr.gtpc.version, hdr.gtpc.teidPresent, hdr.gtpc.messageType) {
            (2, 0, GtpcMessage_t.ECHO_REQUEST):  parse_echo;
            (2, 0, GtpcMessage_t.ECHO_RESPONSE): parse_echo;
            (2, 1, _): parse_teid;
            default: accept;
        }
    }
    state parse_teid {
        pkt.extract(hdr.teid);
        transition accept;
    }
    state parse_echo {
        pkt.extract(hdr.sequence);
        verify(hdr.gtpc.length >= 4, error.NoMatch);
        left = hdr.gtpc.length - 4;
        transition next_ie;
    }
    state next_ie {
        // The lookahead only while IEs are left: the message may end here.
        transition select(left) {
            0: accept;
            default: ie_type;
        }
    }
    state ie_type {
        transition select(pkt.lookahead<bit<8>>()) {
            IE_RECOVERY: parse_recovery;
            default: parse_other_ie;
        }
    }
    state parse_recovery {
        pkt.extract(hdr.recovery);
        verify(hdr.recovery.length == 1, error.NoMatch);
        left = left - 5;
        transition next_ie;
    }
    state parse_other_ie {
        bit<16> length = pkt.lookahead<bit<24>>()[15:0];
        pkt.extract(hdr.ies.next, (bit<32>)length * 8);
        left = left - 4 - length;
        transition next_ie;
    }
}

control GtpcControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<1>>(1) ownRestartCounter;
    // Bit 8: a response of this peer has been seen.
    Register<bit<9>, bit<16>>(PEERS) peerRestartCounter;
    Counter<bit<32>, bit<16>>(PEERS, PNA_CounterType_t.PACKETS) echoes;

    action known_peer(bit<16> index) {
        meta.peer = index;
    }
    table peers {
        key = {
            hdr.ipv4.srcAddr : exact;
        }
        actions = { known_peer; NoAction; }
        const default_action = NoAction();
        size = PEERS;
    }

    // The response: the header, the sequence number and the Recovery IE.
    action echo_response() {
        bit<48> mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        bit<32> addr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = addr;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.totalLen = 20 + 8 + 4 + 4 + 5;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = GTPC_PORT;
        hdr.udp.length = 8 + 4 + 4 + 5;
        hdr.udp.checksum = 0;
        hdr.gtpc.messageType = GtpcMessage_t.ECHO_RESPONSE;
        hdr.gtpc.piggybacked = 0;
        hdr.gtpc.priorityPresent = 0;
        hdr.gtpc.length = 4 + 5;
        hdr.recovery.setValid();
        hdr.recovery.type = IE_RECOVERY;
        hdr.recovery.length = 1;
        hdr.recovery.spare = 0;
        hdr.recovery.instance = 0;
        hdr.recovery.restartCounter = ownRestartCounter.read(0);
        hdr.ies.pop_front(4);
        send_to_port(istd.input_port);
    }

    apply {
        send_to_port(GTPC_VPORT);
        if (!hdr.sequence.isValid()) {
            exit;
        }
        if (istd.parser_error != error.NoError) {
            send_to_port(HOST_VPORT);
            exit;
        }
        if (hdr.gtpc.messageType == GtpcMessage_t.ECHO_REQUEST) {
            echo_response();
            exit;
        }
        // An echo response: absorbed unless the peer restarted.
        if (!peers.apply().hit || !hdr.recovery.isValid()) {
            exit;
        }
        echoes.count(meta.peer);
        bit<9> before = peerRestartCounter.read(meta.peer);
        peerRestartCounter.write(meta.peer, 1w1 ++ hdr.recovery.restartCounter);
        if (before[8:8] == 1 && before[7:0] != hdr.recovery.restartCounter) {
            exit;
        }
        drop_packet();
    }
}

control GtpcDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipSum;

    apply {
        hdr.ipv4.hdrChecksum = 0;
        ipSum.clear();
        ipSum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                    hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                    hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                    hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipSum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.gtpc);
        pkt.emit(hdr.teid);
        pkt.emit(hdr.sequence);
        pkt.emit(hdr.recovery);
        pkt.emit(hdr.ies);
    }
}

PNA_NIC(GtpcParser(), GtpcControl(), GtpcDeparser()) main;
