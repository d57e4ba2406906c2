// The NIC of a WebRTC media server, where every peer's ICE, DTLS and SRTP
// traffic shares one UDP port. The packets are told apart by their first
// byte, the way the endpoints themselves do it: 0-3 STUN, 16-19 ZRTP,
// 20-63 DTLS, 64-79 TURN channel data, 128-191 RTP or RTCP (RTCP by its
// payload type, 192-223, in the second byte). STUN with the wrong magic
// cookie and bytes of no class are dropped. SRTP streams the controller
// has pinned (by SSRC) go to their worker's vport, the others are spread
// over the conference's workers by an action selector on the sender's
// address, port and SSRC; RTCP goes to the congestion-control vport and a
// copy to the quality monitor; STUN, DTLS and ZRTP go to the signalling
// vports of their class. Each class is counted on a direct counter.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<32> STUN_MAGIC = 0x2112a442;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const MirrorSlotId_t QUALITY_SLOT = (MirrorSlotId_t)8w1;
const MirrorSessionId_t QUALITY_SESSION = (MirrorSessionId_t)16w9;

enum bit<8> MuxClass_t {
    OTHER = 0,
    STUN  = 1,
    ZRTP  = 2,
    DTLS  = 3,
    TURN  = 4,
    RTP   = 5,
    RTCP  = 6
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

header stun_t {
    bit<16> msgType;
    bit<16> msgLength;
    bit<32> magicCookie;
    bit<96> transactionId;
}

header dtls_t {
    bit<8>  contentType;
    bit<16> version;
    bit<16> epoch;
    bit<48> sequence;
    bit<16> length;
}

header turn_channel_t {
    bit<16> channel;
    bit<16> length;
}

header rtp_t {
    bit<2>  version;
    bit<1>  padding;
    bit<1>  extension;
    bit<4>  csrcCount;
    bit<1>  marker;
    bit<7>  payloadType;
    bit<16> sequence;
    bit<32> timestamp;
    bit<32> ssrc;
}

header rtcp_t {
    bit<2>  version;
    bit<1>  padding;
    bit<5>  count;
    bit<8>  packetType;
    bit<16> length;
    bit<32> ssrc;
}

// An SRTP packet is either media or its control protocol.
header_union srtp_t {
    rtp_t  rtp;
    rtcp_t rtcp;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    udp_t          udp;
    stun_t         stun;
    dtls_t         dtls;
    turn_channel_t turn;
    srtp_t         srtp;
}

struct metadata_t {
    MuxClass_t cls;
    bool       media;
}

parser MediaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(pkt.lookahead<bit<8>>()) {
            0 .. 3:     parse_stun;
            16 .. 19:   zrtp;
            20 .. 63:   parse_dtls;
            64 .. 79:   parse_turn;
            128 .. 191: parse_srtp;
            default:    accept;
        }
    }
    state parse_stun {
        pkt.extract(hdr.stun);
        meta.cls = MuxClass_t.STUN;
        transition accept;
    }
    state zrtp {
        meta.cls = MuxClass_t.ZRTP;
        transition accept;
    }
    state parse_dtls {
        pkt.extract(hdr.dtls);
        meta.cls = MuxClass_t.DTLS;
        transition accept;
    }
    state parse_turn {
        pkt.extract(hdr.turn);
        meta.cls = MuxClass_t.TURN;
        transition accept;
    }
    state parse_srtp {
        // Version 2, and a payload type of 192-223 for RTCP.
        transition select(pkt.lookahead<bit<16>>()) {
            16w0x80c0 &&& 16w0xc0e0: parse_rtcp;
            default: parse_rtp;
        }
    }
    state parse_rtcp {
        pkt.extract(hdr.srtp.rtcp);
        meta.cls = MuxClass_t.RTCP;
        transition accept;
    }
    state parse_rtp {
        pkt.extract(hdr.srtp.rtp);
        meta.cls = MuxClass_t.RTP;
        transition accept;
    }
}

control MediaControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) classHits;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 256, 16) workerSelector;

    action media_port() {
        meta.media = true;
    }
    @name("media_ports") table mediaPorts {
        key = {
            hdr.ipv4.dstAddr : exact @name("server_addr");
            hdr.udp.dstPort  : range @name("port_range");
        }
        actions = { media_port; NoAction; }
        default_action = NoAction;
        size = 64;
    }

    action to_vport(PortId_t vport) {
        send_to_port(vport);
        classHits.count();
    }
    action refuse() {
        drop_packet();
        classHits.count();
    }
    @name("classes") table classes {
        key = { meta.cls : exact @name("class"); }
        actions = { to_vport; refuse; }
        const entries = {
            MuxClass_t.OTHER : refuse();
            MuxClass_t.STUN  : to_vport((PortId_t)32w0x110);
            MuxClass_t.ZRTP  : to_vport((PortId_t)32w0x111);
            MuxClass_t.DTLS  : to_vport((PortId_t)32w0x112);
            MuxClass_t.TURN  : to_vport((PortId_t)32w0x113);
            MuxClass_t.RTCP  : to_vport((PortId_t)32w0x114);
        }
        default_action = refuse();
        pna_direct_counter = classHits;
        size = 8;
    }

    action to_worker(PortId_t vport) {
        send_to_port(vport);
    }
    action no_worker() {
        drop_packet();
    }
    @name("pinned_streams") table pinnedStreams {
        key = { hdr.srtp.rtp.ssrc : exact @name("ssrc"); }
        actions = { to_worker; NoAction; }
        default_action = NoAction;
        size = 4096;
    }
    @name("workers") table workers {
        key = {
            hdr.udp.dstPort       : exact @name("conference_port");
            hdr.ipv4.srcAddr      : selector;
            hdr.udp.srcPort       : selector;
            hdr.srtp.rtp.ssrc     : selector;
        }
        actions = { to_worker; no_worker; }
        pna_implementation = workerSelector;
        size = 1024;
    }

    apply {
        if (!hdr.udp.isValid()) {
            send_to_port(HOST_VPORT);
            exit;
        }
        mediaPorts.apply();
        if (!meta.media) {
            send_to_port(HOST_VPORT);
            exit;
        }
        if (meta.cls == MuxClass_t.STUN && hdr.stun.magicCookie != STUN_MAGIC) {
            meta.cls = MuxClass_t.OTHER;
        }
        if (meta.cls == MuxClass_t.RTP) {
            // Until the controller has set the conference's workers up.
            send_to_port(HOST_VPORT);
            if (!pinnedStreams.apply().hit) {
                workers.apply();
            }
        } else {
            classes.apply();
            if (meta.cls == MuxClass_t.RTCP) {
                mirror_packet(QUALITY_SLOT, QUALITY_SESSION);
            }
        }
    }
}

control MediaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(MediaParser(), MediaControl(), MediaDeparser()) main;
