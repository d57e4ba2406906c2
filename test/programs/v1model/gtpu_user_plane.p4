// Mobile user-plane function on a v1model switch. Uplink packets arrive
// from the radio side in GTP-U over UDP/IPv4; the tunnel is stripped once a
// packet detection rule matches its tunnel id (and, for a session with
// several flows, the inner QoS flow id from the PDU session extension).
// Downlink packets from the data network match a rule on the UE address and
// are wrapped into GTP-U towards the base station the session's forwarding
// rule names. Each session has a QoS meter (red drops, yellow lowers the
// DSCP) and usage counters per direction; end-marker and echo messages go to
// the control plane. The outer IPv4 checksum and the UDP length are rebuilt
// after encapsulation.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> GTPU_PORT = 2152;
const bit<8>  GTP_ECHO_REQ = 1;
const bit<8>  GTP_END_MARKER = 254;
const bit<8>  GTP_GPDU = 255;
const bit<8>  EXT_PDU_SESSION = 0x85;
const bit<9>  CPU_PORT = 255;

typedef bit<32> ip4_t;
typedef bit<32> teid_t;
typedef bit<16> session_t;

enum bit<2> Direction {
    UNKNOWN  = 0,
    UPLINK   = 1,
    DOWNLINK = 2
}

error { BadGtpVersion, UnknownExtension }

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    ip4_t   src;
    ip4_t   dst;
}

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

header gtpu_h {
    bit<3>  version;
    bit<1>  pt;
    bit<1>  spare;
    bit<1>  ex_flag;
    bit<1>  seq_flag;
    bit<1>  npdu_flag;
    bit<8>  msg_type;
    bit<16> msg_len;
    teid_t  teid;
}

// Present when any of the three optional-field flags is set.
header gtpu_options_h {
    bit<16> seq;
    bit<8>  npdu;
    bit<8>  next_ext;
}

header pdu_session_ext_h {
    bit<8> len;
    bit<4> pdu_type;
    bit<4> spare0;
    bit<1> ppp;
    bit<1> rqi;
    bit<6> qfi;
    bit<8> next_ext;
}

struct headers_t {
    ethernet_h        ethernet;
    ipv4_h            outer_ipv4;
    udp_h             outer_udp;
    gtpu_h            gtpu;
    gtpu_options_h    gtpu_options;
    pdu_session_ext_h pdu_session;
    ipv4_h            inner_ipv4;
}

struct report_t {
    teid_t  teid;
    bit<8>  msg_type;
    ip4_t   peer;
}

struct metadata_t {
    Direction dir;
    session_t session;
    bit<6>    qfi;
    bit<2>    color;
    bit<1>    needs_encap;
    teid_t    encap_teid;
    ip4_t     encap_dst;
    ip4_t     encap_src;
}

parser GtpParser(packet_in pkt, out gtpu_h gtpu, out gtpu_options_h opts,
                 out pdu_session_ext_h pdu) {
    state start {
        pkt.extract(gtpu);
        verify(gtpu.version == 1, error.BadGtpVersion);
        transition select(gtpu.ex_flag ++ gtpu.seq_flag ++ gtpu.npdu_flag) {
            0: accept;
            default: parse_options;
        }
    }
    state parse_options {
        pkt.extract(opts);
        transition select(gtpu.ex_flag, opts.next_ext) {
            (1, EXT_PDU_SESSION): parse_pdu_session;
            (1, _): reject_extension;
            default: accept;
        }
    }
    state reject_extension {
        verify(false, error.UnknownExtension);
        transition accept;
    }
    state parse_pdu_session {
        pkt.extract(pdu);
        transition accept;
    }
}

parser UpfParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t standard_metadata) {
    GtpParser() gtp_parser;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.protocol, hdr.outer_ipv4.ihl) {
            (PROTO_UDP, 5): parse_outer_udp;
            default: accept;
        }
    }
    state parse_outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dport) {
            GTPU_PORT: parse_gtpu;
            default: accept;
        }
    }
    state parse_gtpu {
        gtp_parser.apply(pkt, hdr.gtpu, hdr.gtpu_options, hdr.pdu_session);
        transition select(hdr.gtpu.msg_type, pkt.lookahead<bit<4>>()) {
            (GTP_GPDU, 4): parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.inner_ipv4);
        transition accept;
    }
}

control UpfVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.outer_ipv4.isValid(),
            { hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.dscp,
              hdr.outer_ipv4.ecn, hdr.outer_ipv4.total_len, hdr.outer_ipv4.id,
              hdr.outer_ipv4.flags, hdr.outer_ipv4.frag_offset, hdr.outer_ipv4.ttl,
              hdr.outer_ipv4.protocol, hdr.outer_ipv4.src, hdr.outer_ipv4.dst },
            hdr.outer_ipv4.checksum, HashAlgorithm.csum16);
    }
}

// Both directions are metered and counted the same way, per session.
control SessionQos(inout metadata_t meta, inout ipv4_h user,
                   inout standard_metadata_t sm)(bit<32> sessions) {
    meter<session_t>(sessions, MeterType.bytes) qer;
    counter<session_t>(sessions, CounterType.packets_and_bytes) usage;

    apply {
        qer.execute_meter(meta.session, meta.color);
        if (meta.color == 2) {
            mark_to_drop(sm);
        } else {
            if (meta.color == 1 && user.dscp > 10) {
                user.dscp = 10;
            }
            usage.count(meta.session);
        }
    }
}

control UpfIngress(inout headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t standard_metadata) {
    SessionQos(4096) uplink_qos;
    SessionQos(4096) downlink_qos;

    action drop() {
        mark_to_drop(standard_metadata);
    }

    action to_cpu() {
        standard_metadata.egress_spec = CPU_PORT;
        digest<report_t>(1, { hdr.gtpu.teid, hdr.gtpu.msg_type, hdr.outer_ipv4.src });
    }

    action set_uplink_session(session_t session) {
        meta.dir = Direction.UPLINK;
        meta.session = session;
    }

    action set_downlink_session(session_t session) {
        meta.dir = Direction.DOWNLINK;
        meta.session = session;
    }

    action decap() {
        hdr.outer_ipv4.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.gtpu.setInvalid();
        hdr.gtpu_options.setInvalid();
        hdr.pdu_session.setInvalid();
    }

    action encap(teid_t teid, ip4_t gnb, ip4_t n3_addr) {
        meta.needs_encap = 1;
        meta.encap_teid = teid;
        meta.encap_dst = gnb;
        meta.encap_src = n3_addr;
    }

    // The interface the packet came in on tells the direction apart.
    table source_interface {
        key = {
            standard_metadata.ingress_port: exact;
            hdr.gtpu.isValid(): exact;
        }
        actions = { NoAction; drop; }
        const default_action = NoAction();
        size = 64;
    }

    table uplink_pdr {
        key = {
            hdr.gtpu.teid: exact;
            hdr.outer_ipv4.dst: exact;
            meta.qfi: ternary;
        }
        actions = { set_uplink_session; drop; }
        default_action = drop();
        size = 8192;
    }

    table downlink_pdr {
        key = {
            hdr.outer_ipv4.dst: exact;
            hdr.outer_ipv4.protocol: ternary;
            hdr.outer_udp.dport: range;
        }
        actions = { set_downlink_session; drop; }
        default_action = drop();
        size = 8192;
    }

    table downlink_far {
        key = { meta.session: exact; }
        actions = { encap; drop; }
        default_action = drop();
        size = 4096;
    }

    action route(bit<9> port, bit<48> nh_mac, bit<48> my_mac) {
        standard_metadata.egress_spec = port;
        hdr.ethernet.dst = nh_mac;
        hdr.ethernet.src = my_mac;
    }

    table routes {
        key = { hdr.outer_ipv4.dst: lpm; }
        actions = { route; drop; }
        default_action = drop();
        size = 1024;
    }

    apply {
        if (standard_metadata.parser_error != error.NoError) {
            drop();
            exit;
        }
        if (hdr.pdu_session.isValid()) {
            meta.qfi = hdr.pdu_session.qfi;
        }
        if (source_interface.apply().hit) {
            exit;
        }
        if (hdr.gtpu.isValid()) {
            if (hdr.gtpu.msg_type == GTP_ECHO_REQ || hdr.gtpu.msg_type == GTP_END_MARKER) {
                to_cpu();
                exit;
            }
            switch (uplink_pdr.apply().action_run) {
                set_uplink_session: {
                    uplink_qos.apply(meta, hdr.inner_ipv4, standard_metadata);
                    decap();
                    // The user packet now takes the outer header's place.
                    hdr.outer_ipv4 = hdr.inner_ipv4;
                    hdr.inner_ipv4.setInvalid();
                }
            }
        } else if (hdr.outer_ipv4.isValid()) {
            if (downlink_pdr.apply().hit) {
                downlink_qos.apply(meta, hdr.outer_ipv4, standard_metadata);
                downlink_far.apply();
            }
        }
        if (meta.needs_encap == 1) {
            hdr.inner_ipv4 = hdr.outer_ipv4;
            hdr.outer_ipv4.setValid();
            hdr.outer_ipv4 = { 4, 5, hdr.inner_ipv4.dscp, 0,
                               hdr.inner_ipv4.total_len + 20 + 8 + 8, 0, 0b010, 0, 64,
                               PROTO_UDP, 0, meta.encap_src, meta.encap_dst };
            hdr.outer_udp.setValid();
            hdr.outer_udp.sport = GTPU_PORT;
            hdr.outer_udp.dport = GTPU_PORT;
            hdr.outer_udp.len = hdr.inner_ipv4.total_len + 16;
            hdr.outer_udp.checksum = 0;
            hdr.gtpu.setValid();
            hdr.gtpu = { 1, 1, 0, 0, 0, 0, GTP_GPDU, hdr.inner_ipv4.total_len, meta.encap_teid };
        }
        if (hdr.outer_ipv4.isValid()) {
            routes.apply();
            hdr.outer_ipv4.ttl = hdr.outer_ipv4.ttl |-| 1;
        }
    }
}

control UpfEgress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t standard_metadata) {
    apply {
        if (hdr.outer_ipv4.isValid() && hdr.outer_ipv4.ttl == 0) {
            mark_to_drop(standard_metadata);
        }
    }
}

control UpfCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.outer_ipv4.isValid(),
            { hdr.outer_ipv4.version, hdr.outer_ipv4.ihl, hdr.outer_ipv4.dscp,
              hdr.outer_ipv4.ecn, hdr.outer_ipv4.total_len, hdr.outer_ipv4.id,
              hdr.outer_ipv4.flags, hdr.outer_ipv4.frag_offset, hdr.outer_ipv4.ttl,
              hdr.outer_ipv4.protocol, hdr.outer_ipv4.src, hdr.outer_ipv4.dst },
            hdr.outer_ipv4.checksum, HashAlgorithm.csum16);
        update_checksum(hdr.inner_ipv4.isValid(),
            { hdr.inner_ipv4.version, hdr.inner_ipv4.ihl, hdr.inner_ipv4.dscp,
              hdr.inner_ipv4.ecn, hdr.inner_ipv4.total_len, hdr.inner_ipv4.id,
              hdr.inner_ipv4.flags, hdr.inner_ipv4.frag_offset, hdr.inner_ipv4.ttl,
              hdr.inner_ipv4.protocol, hdr.inner_ipv4.src, hdr.inner_ipv4.dst },
            hdr.inner_ipv4.checksum, HashAlgorithm.csum16);
    }
}

control UpfDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.gtpu);
        pkt.emit(hdr.gtpu_options);
        pkt.emit(hdr.pdu_session);
        pkt.emit(hdr.inner_ipv4);
    }
}

V1Switch(UpfParser(), UpfVerify(), UpfIngress(), UpfEgress(), UpfCompute(),
         UpfDeparser()) main;
