// A SIGTRAN signalling firewall on the PNA NIC of a signalling gateway. SCTP
// packets are parsed chunk by chunk (control chunks kept whole, by their
// padded length) up to the first DATA chunk; when its payload protocol is
// M3UA, its message is parsed by a sub-parser through its optional parameters
// (network appearance, routing context, correlation id) to the protocol data,
// which carries the SS7 originating and destination point codes. Each
// association the operator configures names the point code its peer may send
// from: transfer messages with another originating point code (spoofing) or
// to a destination not served here are sent to the screening host; so are
// management classes a peer has no business sending. The rest goes to the
// gateway's vport.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_SCTP = 132;
const bit<32> PPID_M3UA = 3;

const PortId_t GATEWAY_PORT   = (PortId_t) 1;
const PortId_t SCREENING_PORT = (PortId_t) 2;
const PortId_t NET_PORT       = (PortId_t) 0;

enum bit<8> m3ua_class_t {
    MGMT     = 0,
    TRANSFER = 1,
    SSNM     = 2,
    ASPSM    = 3,
    ASPTM    = 4,
    RKM      = 9
}

enum bit<16> m3ua_tag_t {
    ROUTING_CONTEXT    = 0x0006,
    CORRELATION_ID     = 0x0013,
    NETWORK_APPEARANCE = 0x0200,
    PROTOCOL_DATA      = 0x0210
}

enum bit<3> verdict_t {
    PASS      = 0,
    SPOOFED   = 1,
    NO_ROUTE  = 2,
    FORBIDDEN = 3,
    UNKNOWN   = 4
}

error {
    BadM3ua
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

header sctp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> verificationTag;
    bit<32> checksum;
}

// A control chunk, kept whole (with its padding) so that it is sent on.
header sctp_control_chunk_t {
    bit<8>       chunkType;
    bit<8>       flags;
    bit<16>      length;
    varbit<2048> body;
}

header sctp_data_t {
    bit<8>  chunkType;
    bit<8>  flags;
    bit<16> length;
    bit<32> tsn;
    bit<16> streamId;
    bit<16> streamSeq;
    bit<32> ppid;
}

header m3ua_t {
    bit<8>       version;
    bit<8>       reserved;
    m3ua_class_t msgClass;
    bit<8>       msgType;
    bit<32>      length;
}

header m3ua_param_t {
    m3ua_tag_t tag;
    bit<16>    length;
    bit<32>    value;
}

header m3ua_protocol_data_t {
    m3ua_tag_t tag;
    bit<16>    length;
    bit<32>    opc;
    bit<32>    dpc;
    bit<8>     si;
    bit<8>     ni;
    bit<8>     mp;
    bit<8>     sls;
}

struct headers_t {
    ethernet_t           ethernet;
    ipv4_t               ipv4;
    sctp_t               sctp;
    sctp_control_chunk_t[4] chunks;
    sctp_data_t          data;
    m3ua_t               m3ua;
    m3ua_param_t[3]      params;
    m3ua_protocol_data_t protocolData;
}

struct metadata_t {
    verdict_t verdict;
    bit<32>   peer_pc;
}

parser M3uaParser(packet_in pkt, out m3ua_t m3ua, inout m3ua_param_t[3] params,
                  out m3ua_protocol_data_t pd) {
    state start {
        pkt.extract(m3ua);
        verify(m3ua.version == 1, error.BadM3ua);
        transition select(m3ua.msgClass, m3ua.msgType) {
            (m3ua_class_t.TRANSFER, 1): next_param;
            default: accept;
        }
    }
    state next_param {
        transition select(pkt.lookahead<m3ua_tag_t>()) {
            m3ua_tag_t.PROTOCOL_DATA: parse_protocol_data;
            m3ua_tag_t.ROUTING_CONTEXT: parse_param;
            m3ua_tag_t.CORRELATION_ID: parse_param;
            m3ua_tag_t.NETWORK_APPEARANCE: parse_param;
            default: accept;
        }
    }
    state parse_param {
        pkt.extract(params.next);
        transition select(params.last.length) {
            8: next_param;
            default: bad;
        }
    }
    state bad {
        verify(false, error.BadM3ua);
        transition accept;
    }
    state parse_protocol_data {
        pkt.extract(pd);
        transition accept;
    }
}

parser SigtranParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    M3uaParser() m3ua_parser;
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
            (5, 0, PROTO_SCTP): parse_sctp;
            default: accept;
        }
    }
    state parse_sctp {
        pkt.extract(hdr.sctp);
        left = hdr.ipv4.totalLen - 32;
        transition parse_chunk;
    }
    state parse_chunk {
        transition select(left) {
            0: accept;
            default: parse_chunk_type;
        }
    }
    state parse_chunk_type {
        transition select(pkt.lookahead<bit<8>>()) {
            0: parse_data;
            default: parse_control_chunk;
        }
    }
    // Control chunks (SACK, HEARTBEAT, ...) bundled before the data.
    state parse_control_chunk {
        bit<32> head = pkt.lookahead<bit<32>>();
        bit<16> padded = (head[15:0] + 3) & 0xfffc;
        verify(padded >= 4, error.BadM3ua);
        pkt.extract(hdr.chunks.next, (bit<32>) (padded - 4) * 8);
        left = left - padded;
        transition parse_chunk;
    }
    state parse_data {
        pkt.extract(hdr.data);
        transition select(hdr.data.ppid) {
            PPID_M3UA: parse_m3ua;
            default: accept;
        }
    }
    state parse_m3ua {
        m3ua_parser.apply(pkt, hdr.m3ua, hdr.params, hdr.protocolData);
        transition accept;
    }
}

// A list of point codes the control plane fills.
control PointCodeList(in bit<32> pc, out bool listed) {
    table codes {
        key = {
            pc : exact @name("point_code");
        }
        actions = { NoAction; }
        size = 1024;
    }
    apply {
        listed = codes.apply().hit;
    }
}

control SigtranControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    PointCodeList() served;
    PointCodeList() blocked_origins;
    Counter<bit<32>, bit<3>>(8, PNA_CounterType_t.PACKETS) verdicts;

    action peer(bit<32> point_code) {
        meta.peer_pc = point_code;
    }
    action unknown_peer() {
        meta.verdict = verdict_t.UNKNOWN;
    }

    table associations {
        key = {
            hdr.ipv4.srcAddr  : exact @name("peer_addr");
            hdr.sctp.srcPort  : exact @name("peer_port");
            hdr.sctp.dstPort  : exact @name("local_port");
        }
        actions = { peer; unknown_peer; }
        default_action = unknown_peer();
        size = 256;
    }

    action forbid() {
        meta.verdict = verdict_t.FORBIDDEN;
    }
    // Management a signalling peer may not send us: registration
    // (RKM) and, from an application server, network management (SSNM).
    table class_policy {
        key = {
            hdr.m3ua.msgClass : exact;
            hdr.m3ua.msgType  : range;
        }
        actions = { forbid; NoAction; }
        const entries = {
            (m3ua_class_t.RKM, 1 .. 4)   : forbid();
            (m3ua_class_t.SSNM, 1 .. 6)  : forbid();
            (m3ua_class_t.MGMT, 1 .. 1)  : NoAction();
        }
        default_action = NoAction();
    }

    apply {
        if (istd.input_port != NET_PORT) {
            send_to_port(NET_PORT);
            return;
        }
        meta.verdict = verdict_t.PASS;
        if (hdr.m3ua.isValid() && istd.parser_error == error.NoError) {
            associations.apply();
            if (meta.verdict == verdict_t.PASS) {
                class_policy.apply();
            }
            if (meta.verdict == verdict_t.PASS && hdr.protocolData.isValid()) {
                bool to_us;
                bool blocked;
                served.apply(hdr.protocolData.dpc, to_us);
                blocked_origins.apply(hdr.protocolData.opc, blocked);
                if (hdr.protocolData.opc != meta.peer_pc || blocked) {
                    meta.verdict = verdict_t.SPOOFED;
                } else if (!to_us) {
                    meta.verdict = verdict_t.NO_ROUTE;
                }
            }
        } else if (hdr.sctp.isValid() && istd.parser_error != error.NoError) {
            meta.verdict = verdict_t.UNKNOWN;
        }
        verdicts.count((bit<3>) meta.verdict);
        send_to_port(meta.verdict == verdict_t.PASS ? GATEWAY_PORT : SCREENING_PORT);
    }
}

control SigtranDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.sctp);
        pkt.emit(hdr.chunks);
        pkt.emit(hdr.data);
        pkt.emit(hdr.m3ua);
        pkt.emit(hdr.params);
        pkt.emit(hdr.protocolData);
    }
}

PNA_NIC(SigtranParser(), SigtranControl(), SigtranDeparser()) main;
