// GTP-U tunnel terminator with QoS marking: packets arriving on one of the
// configured GTP-U UDP ports (a value set) are parsed through a GTP-U
// sub-parser, which itself calls a sub-parser for the PDU session container
// extension that carries the QoS flow identifier (QFI). A session table
// keyed on the tunnel endpoint and TEID terminates the tunnel; the inner
// IPv4 packet is then marked (DSCP and class of service) from the QFI and
// the PDU type, policed per session with a byte meter, and sent out.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP      = 17;
const bit<8>  GTP_GPDU       = 0xff;
const bit<8>  GTP_EXT_PDU_SESSION = 0x85;

enum bit<4> PduType_t {
    DL_PDU_SESSION_INFO = 0,
    UL_PDU_SESSION_INFO = 1
}

error {
    GtpVersionMismatch,
    GtpUnsupportedMessage,
    GtpBadExtensionLength,
    Ipv4OptionsUnsupported
}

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> len;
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

header gtpu_opt_t {
    bit<16> seqNum;
    bit<8>  npdu;
    bit<8>  nextExt;
}

header pdu_session_ext_t {
    bit<8> extLen;
    bit<4> pduType;
    bit<4> spare0;
    bit<1> ppp;
    bit<1> rqi;
    bit<6> qfi;
    bit<8> nextExt;
}

struct headers_t {
    ethernet_t        ethernet;
    ipv4_t            outer_ipv4;
    udp_t             udp;
    gtpu_t            gtpu;
    gtpu_opt_t        gtpu_opt;
    pdu_session_ext_t pdu_ext;
    ipv4_t            inner_ipv4;
}

struct metadata_t {
    bit<6>    qfi;
    PduType_t pdu_type;
    bit<10>   session_idx;
    PortId_t  out_port;
}

// Reads the PDU session container; the extension length is counted in
// units of four bytes and must be one for the container we understand.
parser PduSessionParser(packet_in pkt, out pdu_session_ext_t ext,
                        inout metadata_t meta) {
    state start {
        pkt.extract(ext);
        verify(ext.extLen == 1, error.GtpBadExtensionLength);
        meta.qfi = ext.qfi;
        meta.pdu_type = (PduType_t) ext.pduType;
        transition accept;
    }
}

parser GtpuParser(packet_in pkt, out gtpu_t gtpu, out gtpu_opt_t opt,
                  out pdu_session_ext_t ext, inout metadata_t meta) {
    PduSessionParser() pdu_session;

    state start {
        pkt.extract(gtpu);
        verify(gtpu.version == 1, error.GtpVersionMismatch);
        verify(gtpu.msgType == GTP_GPDU, error.GtpUnsupportedMessage);
        transition select(gtpu.e, gtpu.s, gtpu.pn) {
            (0, 0, 0): accept;
            default: parse_opt;
        }
    }
    state parse_opt {
        pkt.extract(opt);
        transition select(gtpu.e, opt.nextExt) {
            (1, GTP_EXT_PDU_SESSION): parse_pdu_session;
            default: accept;
        }
    }
    state parse_pdu_session {
        pdu_session.apply(pkt, ext, meta);
        transition accept;
    }
}

parser TerminatorParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                        in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) gtpu_ports;
    GtpuParser() gtp;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        verify(hdr.outer_ipv4.ihl == 5, error.Ipv4OptionsUnsupported);
        transition select(hdr.outer_ipv4.protocol, hdr.outer_ipv4.fragOffset) {
            (PROTO_UDP, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            gtpu_ports: parse_gtpu;
            default: accept;
        }
    }
    state parse_gtpu {
        gtp.apply(pkt, hdr.gtpu, hdr.gtpu_opt, hdr.pdu_ext, meta);
        transition select(pkt.lookahead<bit<4>>()) {
            4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.inner_ipv4);
        transition accept;
    }
}

control TerminatorControl(inout headers_t hdr, inout metadata_t meta,
                          in pna_main_input_metadata_t istd,
                          inout pna_main_output_metadata_t ostd) {
    Meter<bit<10>>(1024, PNA_MeterType_t.BYTES) session_meter;

    action terminate(bit<10> session_idx, PortId_t port) {
        meta.session_idx = session_idx;
        meta.out_port = port;
    }
    action unknown_session() {
        drop_packet();
        exit;
    }
    table sessions {
        key = {
            hdr.outer_ipv4.dstAddr : exact @name("tunnel_dst");
            hdr.gtpu.teid          : exact @name("teid");
        }
        actions = { terminate; unknown_session; }
        default_action = unknown_session();
        size = 16384;
    }

    action mark(bit<6> dscp, ClassOfService_t cos) {
        ostd.class_of_service = cos;
        // Expedited forwarding set by the sender is kept as it is.
        if (hdr.inner_ipv4.dscp == 46) {
            return;
        }
        hdr.inner_ipv4.dscp = dscp;
    }
    action best_effort() {
        hdr.inner_ipv4.dscp = 0;
        ostd.class_of_service = (ClassOfService_t) 0;
    }
    // 5QI-style mapping: the low QFIs carry conversational traffic.
    table qfi_marking {
        key = {
            meta.pdu_type : exact @name("pdu_type");
            meta.qfi      : range @name("qfi");
        }
        actions = { mark; best_effort; }
        const entries = {
            (PduType_t.DL_PDU_SESSION_INFO, 1 .. 2)  : mark(46, (ClassOfService_t) 6);
            (PduType_t.DL_PDU_SESSION_INFO, 3 .. 4)  : mark(34, (ClassOfService_t) 4);
            (PduType_t.DL_PDU_SESSION_INFO, 5 .. 9)  : mark(26, (ClassOfService_t) 3);
            (PduType_t.UL_PDU_SESSION_INFO, 1 .. 2)  : mark(46, (ClassOfService_t) 6);
            (PduType_t.UL_PDU_SESSION_INFO, 3 .. 9)  : mark(18, (ClassOfService_t) 2);
        }
        const default_action = best_effort();
    }

    action keep_ecn() { }
    action set_ce() { hdr.inner_ipv4.ecn = 3; }
    // Congestion marking for ECN-capable traffic of a yellow session.
    table ecn_policy {
        key = { hdr.inner_ipv4.ecn : ternary; }
        actions = { keep_ecn; set_ce; }
        const entries = {
            2w0 &&& 2w3 : keep_ecn();
            2w0 &&& 2w0 : set_ce();
        }
        const default_action = keep_ecn();
    }

    apply {
        if (!hdr.gtpu.isValid() || !hdr.inner_ipv4.isValid()) {
            return;
        }
        switch (sessions.apply().action_run) {
            terminate: {
                hdr.outer_ipv4.setInvalid();
                hdr.udp.setInvalid();
                hdr.gtpu.setInvalid();
                hdr.gtpu_opt.setInvalid();
            }
        }
        if (hdr.pdu_ext.isValid()) {
            hdr.pdu_ext.setInvalid();
            qfi_marking.apply();
        } else {
            best_effort();
        }
        PNA_MeterColor_t colour = session_meter.execute(meta.session_idx);
        if (colour == PNA_MeterColor_t.RED) {
            drop_packet();
            return;
        }
        if (colour == PNA_MeterColor_t.YELLOW) {
            ecn_policy.apply();
        }
        hdr.inner_ipv4.ttl = hdr.inner_ipv4.ttl - 1;
        send_to_port(meta.out_port);
    }
}

control TerminatorDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                           in pna_main_output_metadata_t ostd) {
    InternetChecksum() inner_sum;
    apply {
        hdr.inner_ipv4.hdrChecksum = 0;
        inner_sum.clear();
        inner_sum.add({ hdr.inner_ipv4.version, hdr.inner_ipv4.ihl,
                        hdr.inner_ipv4.dscp, hdr.inner_ipv4.ecn,
                        hdr.inner_ipv4.totalLen, hdr.inner_ipv4.identification,
                        hdr.inner_ipv4.flags, hdr.inner_ipv4.fragOffset,
                        hdr.inner_ipv4.ttl, hdr.inner_ipv4.protocol,
                        hdr.inner_ipv4.hdrChecksum,
                        hdr.inner_ipv4.srcAddr, hdr.inner_ipv4.dstAddr });
        hdr.inner_ipv4.hdrChecksum = inner_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.gtpu);
        pkt.emit(hdr.gtpu_opt);
        pkt.emit(hdr.pdu_ext);
        pkt.emit(hdr.inner_ipv4);
    }
}

PNA_NIC(TerminatorParser(), TerminatorControl(), TerminatorDeparser()) main;
