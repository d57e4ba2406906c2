// A GTP classifier in front of a mobile core's user and control planes.
// Packets from the radio side arrive in UDP: GTP-C (port 2123) goes to the
// control-plane host by message type, GTP-U (port 2152) is looked up by its
// tunnel id. The GTP-U header may carry the optional sequence number, N-PDU
// number and a chain of extension headers; the parser walks the chain (a
// header stack) and picks out the PDU session container to learn the QoS
// flow id. A known tunnel is sent to the user-plane worker that owns the
// session, with its QoS class; an unknown tunnel or a malformed header is
// counted and handed to the host's slow path.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> GTPC_PORT = 2123;
const bit<16> GTPU_PORT = 2152;
const bit<8>  GTP_TPDU = 0xff;
const bit<8>  EXT_PDU_SESSION = 0x85;
const bit<8>  EXT_NONE = 0;

const PortId_t SLOW_PATH = (PortId_t) 32w0xfffffffd;

error {
    GtpVersion,
    GtpExtLength
}

enum bit<8> Verdict {
    FORWARD   = 0,
    CONTROL   = 1,
    SLOW_PATH = 2,
    DISCARD   = 3
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> id;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header gtpu_t {
    bit<3>  version;
    bit<1>  pt;
    bit<1>  spare;
    bit<1>  e;
    bit<1>  s;
    bit<1>  pn;
    bit<8>  msgType;
    bit<16> msgLen;
    bit<32> teid;
}

// Present when any of e, s or pn is set.
header gtpu_opt_t {
    bit<16> seq;
    bit<8>  npdu;
    bit<8>  nextExt;
}

// Every extension header is 4 bytes here: length 1, the content, the next.
header gtpu_ext_t {
    bit<8> len;
    bit<8> content0;
    bit<8> content1;
    bit<8> nextExt;
}

header gtpc_t {
    bit<3>  version;
    bit<1>  piggyback;
    bit<1>  t;
    bit<3>  spare;
    bit<8>  msgType;
    bit<16> msgLen;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    gtpu_t        gtpu;
    gtpu_opt_t    gtpuOpt;
    gtpu_ext_t[3] ext;
    gtpc_t        gtpc;
}

struct metadata_t {
    bit<6>  qfi;
    bool    hasQfi;
    Verdict verdict;
    bit<16> worker;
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
            GTPU_PORT: parse_gtpu;
            GTPC_PORT: parse_gtpc;
            default: accept;
        }
    }
    state parse_gtpc {
        pkt.extract(hdr.gtpc);
        verify(hdr.gtpc.version == 2, error.GtpVersion);
        transition accept;
    }
    state parse_gtpu {
        pkt.extract(hdr.gtpu);
        verify(hdr.gtpu.version == 1 && hdr.gtpu.pt == 1, error.GtpVersion);
        transition select(hdr.gtpu.e, hdr.gtpu.s, hdr.gtpu.pn) {
            (0, 0, 0): accept;
            default: parse_gtpu_opt;
        }
    }
    state parse_gtpu_opt {
        pkt.extract(hdr.gtpuOpt);
        transition select(hdr.gtpu.e, hdr.gtpuOpt.nextExt) {
            (0, _): accept;
            (1, EXT_NONE): accept;
            (1, EXT_PDU_SESSION): parse_pdu_session;
            default: parse_ext;
        }
    }
    // Any other extension: skip it and follow the chain.
    state parse_ext {
        pkt.extract(hdr.ext.next);
        verify(hdr.ext.last.len == 1, error.GtpExtLength);
        transition select(hdr.ext.last.nextExt) {
            EXT_NONE: accept;
            EXT_PDU_SESSION: parse_pdu_session;
            default: parse_ext;
        }
    }
    // The PDU session container: the QoS flow id is the low six bits of
    // its second content byte.
    state parse_pdu_session {
        pkt.extract(hdr.ext.next);
        verify(hdr.ext.last.len == 1, error.GtpExtLength);
        meta.qfi = hdr.ext.last.content1[5:0];
        meta.hasQfi = true;
        transition select(hdr.ext.last.nextExt) {
            EXT_NONE: accept;
            default: parse_ext;
        }
    }
}

control GtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) perTunnel;
    Counter<bit<64>, bit<8>>(256, PNA_CounterType_t.PACKETS) perMessage;
    Counter<bit<32>, Verdict>(4, PNA_CounterType_t.PACKETS) perVerdict;

    action to_worker(bit<16> worker, PortId_t port, ClassOfService_t cos) {
        perTunnel.count();
        meta.verdict = Verdict.FORWARD;
        meta.worker = worker;
        ostd.class_of_service = cos;
        send_to_port(port);
    }
    action unknown_tunnel() {
        perTunnel.count();
        meta.verdict = Verdict.SLOW_PATH;
    }
    table tunnels {
        key = {
            hdr.ipv4.dst   : exact @name("endpoint");
            hdr.gtpu.teid  : exact @name("teid");
        }
        actions = { to_worker; unknown_tunnel; }
        const default_action = unknown_tunnel();
        pna_direct_counter = perTunnel;
        size = 65536;
    }

    // A QoS flow may ride on a better class than its session's default.
    action flow_class(ClassOfService_t cos) {
        ostd.class_of_service = cos;
    }
    table qos_flows {
        key = {
            meta.worker : exact @name("worker");
            meta.qfi    : range @name("qfi");
        }
        actions = { flow_class; NoAction; }
        const default_action = NoAction();
        size = 512;
    }

    action to_control(PortId_t port) {
        meta.verdict = Verdict.CONTROL;
        send_to_port(port);
    }
    action discard() {
        meta.verdict = Verdict.DISCARD;
    }
    // Session management to the control host, echo to the slow path that
    // answers it, anything else of version 2 is discarded.
    table gtpc_messages {
        key = { hdr.gtpc.msgType : ternary @name("type"); }
        actions = { to_control; discard; }
        const entries = {
            1            : to_control(SLOW_PATH);          // echo request
            2            : to_control(SLOW_PATH);          // echo response
            32 &&& 0xf8  : to_control((PortId_t) 32w3);    // create/modify/delete session
            0x40 &&& 0xc0 : to_control((PortId_t) 32w3);   // bearer messages
        }
        const default_action = discard();
        size = 8;
    }

    apply {
        meta.verdict = Verdict.SLOW_PATH;
        if (istd.parser_error != error.NoError) {
            meta.verdict = Verdict.DISCARD;
        } else if (hdr.gtpc.isValid()) {
            perMessage.count(hdr.gtpc.msgType);
            gtpc_messages.apply();
        } else if (hdr.gtpu.isValid()) {
            if (hdr.gtpu.msgType != GTP_TPDU) {
                // Echo and error indication travel over GTP-U too.
                perMessage.count(hdr.gtpu.msgType);
            } else if (tunnels.apply().hit && meta.hasQfi) {
                qos_flows.apply();
            }
        }
        if (meta.verdict == Verdict.SLOW_PATH) {
            send_to_port(SLOW_PATH);
        }
        perVerdict.count(meta.verdict);
    }
}

control GtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.gtpu);
        pkt.emit(hdr.gtpuOpt);
        pkt.emit(hdr.ext);
        pkt.emit(hdr.gtpc);
    }
}

PNA_NIC(GtpParser(), GtpControl(), GtpDeparser()) main;
