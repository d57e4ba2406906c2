// A mobile user-plane function on the PNA NIC. Uplink traffic arrives from
// the radio side as GTP-U (optionally with the sequence/extension word and a
// PDU session container carrying the QoS flow id); it is matched by packet
// detection rules on the tunnel id, the subscriber's address, the flow id and
// the inner 5-tuple, decapsulated and sent to the data network. Downlink
// traffic from the data network is matched on the subscriber's address and
// encapsulated towards the base station that serves it. A forwarding-action
// table says what a rule does; a QoS table marks the outer DSCP from the
// flow id, and usage is counted per session in each direction.
//
// Which side a port faces is configured by the controller (port_roles), as
// the parser cannot ask: the parser tells tunnelled traffic apart by peeking
// at the IPv4 protocol and UDP port ahead of the packet.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> GTPU_PORT = 2152;
const bit<8>  GTPU_GPDU = 0xff;
const bit<8>  EXT_PDU_SESSION = 0x85;

const bit<2> ROLE_ACCESS = 1;
const bit<2> ROLE_CORE = 2;
const bit<2> ROLE_CONTROL = 3;

// Outer IPv4, UDP, GTP-U and its optional word: 20 + 8 + 8 + 4 bytes; the
// PDU session container adds 4 more.
const bit<16> ENCAP_BASE = 40;

const PortId_t CONTROL_PORT = (PortId_t) 0x1f0;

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

// What the parser peeks at to tell GTP-U from plain traffic.
header ipv4_udp_probe_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<64> unused;
    bit<8>  protocol;
    bit<80> unused2;
    bit<16> srcPort;
    bit<16> dstPort;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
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

header gtpu_t {
    bit<3>  version;
    bit<1>  pt;
    bit<1>  spare;
    bit<1>  ext;
    bit<1>  seq;
    bit<1>  npdu;
    bit<8>  msgType;
    bit<16> length;
    bit<32> teid;
}

header gtpu_options_t {
    bit<16> seqNo;
    bit<8>  npduNo;
    bit<8>  nextExt;
}

header pdu_container_t {
    bit<8> len;
    bit<4> pduType;
    bit<4> spare;
    bit<1> ppp;
    bit<1> rqi;
    bit<6> qfi;
    bit<8> nextExt;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    udp_t           udp;
    gtpu_t          gtpu;
    gtpu_options_t  gtpu_options;
    pdu_container_t pdu_container;
    ipv4_t          inner_ipv4;
    udp_t           inner_udp;
    tcp_t           inner_tcp;
}

struct metadata_t {
    bit<2>   role;
    bit<8>   slice;
    bit<16>  l4SrcPort;
    bit<16>  l4DstPort;
    bit<16>  session;
    bit<16>  far;
    bit<6>   qfi;
    bool     matched;
    bool     encapped;
    bool     decapped;
    bool     addQfi;
}

parser UpfParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: peek_ipv4;
            default: accept;
        }
    }
    state peek_ipv4 {
        ipv4_udp_probe_t probe = pkt.lookahead<ipv4_udp_probe_t>();
        transition select(probe.ihl, probe.protocol, probe.dstPort) {
            (5, PROTO_UDP, GTPU_PORT): parse_outer;
            default: parse_inner_ipv4;
        }
    }
    state parse_outer {
        pkt.extract(hdr.ipv4);
        pkt.extract(hdr.udp);
        pkt.extract(hdr.gtpu);
        transition select(hdr.gtpu.version, hdr.gtpu.msgType, hdr.gtpu.ext ++ hdr.gtpu.seq ++ hdr.gtpu.npdu) {
            (1, GTPU_GPDU, 0): parse_inner_ipv4;
            (1, GTPU_GPDU, _): parse_gtpu_options;
            default: accept;
        }
    }
    state parse_gtpu_options {
        pkt.extract(hdr.gtpu_options);
        transition select(hdr.gtpu.ext, hdr.gtpu_options.nextExt) {
            (1, EXT_PDU_SESSION): parse_pdu_container;
            (0, 0): parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_pdu_container {
        pkt.extract(hdr.pdu_container);
        verify(hdr.pdu_container.len == 1, error.HeaderTooShort);
        transition select(hdr.pdu_container.nextExt) {
            0: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.inner_ipv4);
        transition select(hdr.inner_ipv4.ihl, hdr.inner_ipv4.protocol) {
            (5, PROTO_UDP): parse_inner_udp;
            (5, PROTO_TCP): parse_inner_tcp;
            default: accept;
        }
    }
    state parse_inner_udp {
        pkt.extract(hdr.inner_udp);
        meta.l4SrcPort = hdr.inner_udp.srcPort;
        meta.l4DstPort = hdr.inner_udp.dstPort;
        transition accept;
    }
    state parse_inner_tcp {
        pkt.extract(hdr.inner_tcp);
        meta.l4SrcPort = hdr.inner_tcp.srcPort;
        meta.l4DstPort = hdr.inner_tcp.dstPort;
        transition accept;
    }
}

control UpfControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<12>>(4096, PNA_CounterType_t.PACKETS_AND_BYTES) uplink_usage;
    Counter<bit<64>, bit<12>>(4096, PNA_CounterType_t.PACKETS_AND_BYTES) downlink_usage;

    // --- Port roles -------------------------------------------------------
    action set_role(bit<2> role, bit<8> slice) {
        meta.role = role;
        meta.slice = slice;
    }
    table port_roles {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_role; }
        default_action = set_role(ROLE_CORE, 0);
        size = 256;
    }

    // --- Packet detection -------------------------------------------------
    action set_session(bit<16> session, bit<16> far, bit<6> qfi) {
        meta.matched = true;
        meta.session = session;
        meta.far = far;
        meta.qfi = qfi;
    }
    action no_session() {
        meta.matched = false;
    }
    table uplink_pdrs {
        key = {
            hdr.gtpu.teid                : exact @name("teid");
            hdr.inner_ipv4.srcAddr       : lpm @name("ue_addr");
            hdr.pdu_container.isValid()  : exact @name("has_qfi");
            hdr.pdu_container.qfi        : optional @name("qfi");
            hdr.inner_ipv4.protocol      : ternary @name("proto");
            meta.l4DstPort               : range @name("dst_port");
        }
        actions = { set_session; no_session; }
        const default_action = no_session();
        size = 8192;
        // Control traffic of the operator itself: always on session 0.
        entries = {
            priority = 1000: (32w0, 32w0x0a000000 &&& 32w0xff000000, true, _, PROTO_UDP &&& 8w0xff, 16w53 .. 16w53) : set_session(0, 1, 9);
            priority = 900: (32w0, 32w0x0a000000 &&& 32w0xff000000, false, _, _, 16w0 .. 16w0xffff) : set_session(0, 1, 9);
        }
    }
    table downlink_pdrs {
        key = {
            hdr.inner_ipv4.dstAddr : lpm @name("ue_addr");
            hdr.inner_ipv4.dscp    : ternary @name("dscp");
            meta.l4SrcPort         : range @name("src_port");
        }
        actions = { set_session; no_session; }
        const default_action = no_session();
        size = 8192;
    }

    // --- Forwarding actions -------------------------------------------------
    action forward_decap(PortId_t port, bit<48> nextHop, bit<48> ownMac) {
        hdr.ipv4.setInvalid();
        hdr.udp.setInvalid();
        hdr.gtpu.setInvalid();
        hdr.gtpu_options.setInvalid();
        hdr.pdu_container.setInvalid();
        hdr.ethernet.dstAddr = nextHop;
        hdr.ethernet.srcAddr = ownMac;
        hdr.inner_ipv4.ttl = hdr.inner_ipv4.ttl - 1;
        meta.decapped = true;
        send_to_port(port);
    }
    action forward_encap(PortId_t port, bit<32> teid, bit<32> localAddr,
                         bit<32> peerAddr, bit<16> udpSrc, bit<48> nextHop,
                         bit<48> ownMac, bit<1> withQfi) {
        hdr.ipv4.setValid();
        hdr.ipv4.version = 4;
        hdr.ipv4.ihl = 5;
        hdr.ipv4.ecn = hdr.inner_ipv4.ecn;
        hdr.ipv4.identification = 0;
        hdr.ipv4.flags = 0b010;
        hdr.ipv4.fragOffset = 0;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.protocol = PROTO_UDP;
        hdr.ipv4.srcAddr = localAddr;
        hdr.ipv4.dstAddr = peerAddr;
        // The PDU session container, when asked for, adds one more word.
        bit<16> extra = (bit<16>)withQfi << 2;
        hdr.ipv4.totalLen = hdr.inner_ipv4.totalLen + ENCAP_BASE + extra;

        hdr.udp.setValid();
        hdr.udp.srcPort = udpSrc;
        hdr.udp.dstPort = GTPU_PORT;
        hdr.udp.checksum = 0;
        hdr.udp.length = hdr.inner_ipv4.totalLen + (ENCAP_BASE - 20) + extra;

        hdr.gtpu.setValid();
        hdr.gtpu.version = 1;
        hdr.gtpu.pt = 1;
        hdr.gtpu.spare = 0;
        hdr.gtpu.ext = withQfi;
        hdr.gtpu.seq = 0;
        hdr.gtpu.npdu = 0;
        hdr.gtpu.msgType = GTPU_GPDU;
        hdr.gtpu.teid = teid;
        hdr.gtpu.length = hdr.inner_ipv4.totalLen + 4 + extra;

        hdr.gtpu_options.setValid();
        hdr.gtpu_options.seqNo = 0;
        hdr.gtpu_options.npduNo = 0;
        hdr.gtpu_options.nextExt = withQfi == 1 ? EXT_PDU_SESSION : 8w0;

        hdr.ethernet.dstAddr = nextHop;
        hdr.ethernet.srcAddr = ownMac;
        meta.encapped = true;
        meta.addQfi = withQfi == 1;
        send_to_port(port);
    }
    action to_control() {
        send_to_port(CONTROL_PORT);
    }
    action discard() {
        drop_packet();
    }
    table fars {
        key = { meta.far : exact @name("far_id"); }
        actions = { forward_decap; forward_encap; to_control; discard; }
        default_action = discard();
        size = 16384;
    }

    // --- QoS marking ----------------------------------------------------------
    action mark(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
    }
    action mark_and_class(bit<6> dscp, ClassOfService_t cos) {
        hdr.ipv4.dscp = dscp;
        ostd.class_of_service = cos;
    }
    // The standardised flow ids and the slice: a fixed mapping.
    table qos_marking {
        key = {
            meta.qfi   : exact @name("qfi");
            meta.slice : ternary @name("slice");
        }
        actions = { mark; mark_and_class; }
        default_action = mark(0);
        const entries = {
            (1, 8w1 &&& 8w0xff) : mark_and_class(46, (ClassOfService_t) 7);
            (1, _) : mark_and_class(46, (ClassOfService_t) 6);
            (2, _) : mark_and_class(34, (ClassOfService_t) 5);
            (3, _) : mark_and_class(26, (ClassOfService_t) 5);
            (4, _) : mark(36);
            (5, _) : mark_and_class(40, (ClassOfService_t) 7);
            (6, _) : mark(18);
            (7, _) : mark(20);
            (8, _) : mark(10);
            (9, _) : mark(0);
            (10, 8w2 &&& 8w0xfe) : mark_and_class(46, (ClassOfService_t) 7);
            (10, _) : mark_and_class(46, (ClassOfService_t) 6);
            (11, _) : mark_and_class(34, (ClassOfService_t) 6);
            (12, _) : mark_and_class(40, (ClassOfService_t) 7);
            (13, _) : mark(18);
            (14, 8w0x10 &&& 8w0xf0) : mark(38);
            (14, _) : mark(22);
            (15, _) : mark(14);
            (16, _) : mark_and_class(32, (ClassOfService_t) 4);
            (17, _) : mark_and_class(32, (ClassOfService_t) 4);
            (18, _) : mark(28);
            (19, _) : mark(30);
        }
    }

    apply {
        port_roles.apply();
        if (meta.role == ROLE_CONTROL) {
            exit;
        }
        if (meta.role == ROLE_ACCESS) {
            if (!hdr.gtpu.isValid() || !hdr.inner_ipv4.isValid()) {
                // Echo requests and signalling go to the control plane.
                to_control();
                exit;
            }
            if (hdr.pdu_container.isValid()) {
                meta.qfi = hdr.pdu_container.qfi;
            }
            uplink_pdrs.apply();
            if (meta.matched) {
                uplink_usage.count(meta.session[11:0]);
            }
        } else if (hdr.inner_ipv4.isValid() && !hdr.gtpu.isValid()) {
            if (downlink_pdrs.apply().hit) {
                downlink_usage.count(meta.session[11:0]);
            }
        }

        if (!meta.matched) {
            discard();
            exit;
        }

        switch (fars.apply().action_run) {
            forward_encap: {
                if (meta.addQfi) {
                    hdr.pdu_container.setValid();
                    hdr.pdu_container.len = 1;
                    hdr.pdu_container.pduType = 0;
                    hdr.pdu_container.spare = 0;
                    hdr.pdu_container.ppp = 0;
                    hdr.pdu_container.rqi = 0;
                    hdr.pdu_container.qfi = meta.qfi;
                    hdr.pdu_container.nextExt = 0;
                }
                if (hdr.ipv4.isValid()) {
                    qos_marking.apply();
                }
            }
            forward_decap: {
                if (hdr.inner_ipv4.ttl == 0) {
                    to_control();
                }
            }
        }

    }
}

control UpfDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() outer_ck;
    InternetChecksum() inner_ck;
    apply {
        // Both sums are always computed: a header that is not emitted
        // does not mind, and a decapsulated packet's TTL has changed.
        outer_ck.clear();
        outer_ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                       hdr.ipv4.totalLen, hdr.ipv4.identification,
                       hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                       hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = outer_ck.get();
        inner_ck.clear();
        inner_ck.add({ hdr.inner_ipv4.version, hdr.inner_ipv4.ihl,
                       hdr.inner_ipv4.dscp, hdr.inner_ipv4.ecn,
                       hdr.inner_ipv4.totalLen, hdr.inner_ipv4.identification,
                       hdr.inner_ipv4.flags, hdr.inner_ipv4.fragOffset,
                       hdr.inner_ipv4.ttl, hdr.inner_ipv4.protocol,
                       hdr.inner_ipv4.srcAddr, hdr.inner_ipv4.dstAddr });
        hdr.inner_ipv4.hdrChecksum = inner_ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.gtpu);
        pkt.emit(hdr.gtpu_options);
        pkt.emit(hdr.pdu_container);
        pkt.emit(hdr.inner_ipv4);
        pkt.emit(hdr.inner_udp);
        pkt.emit(hdr.inner_tcp);
    }
}

PNA_NIC(UpfParser(), UpfControl(), UpfDeparser()) main;
