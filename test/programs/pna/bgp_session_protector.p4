// Protection of a router's BGP sessions at its NIC. Packets to the router's
// own addresses that look like BGP (TCP to or from port 179) are checked
// against the configured peers: a known peer's packets must arrive with the
// TTL its session expects (255 for a directly connected peer, the generalized
// TTL security check), and must carry the TCP authentication option when the
// peer's session uses it; the parser walks the TCP options (a header stack)
// to find it. Accepted packets of each peer are policed by a meter cell of
// their own and punted to the host's routing queue, marked by priority;
// packets of unknown sources share one small meter. The result of each check
// is kept per peer in a register of failure counts, which the host reads.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> BGP_PORT = 179;
const bit<8>  OPT_END = 0;
const bit<8>  OPT_NOP = 1;
const bit<8>  OPT_MD5 = 19;
const bit<8>  OPT_AO = 29;

const PortId_t ROUTING_QUEUE = (PortId_t) 32w0xfffffffd;
const PortId_t DISCARD_QUEUE = (PortId_t) 32w0xfffffffe;
const bit<16> UNKNOWN_PEER_CELL = 1023;

enum bit<4> Check {
    PASSED    = 0,
    TTL       = 1,
    AUTH      = 2,
    RATE      = 3,
    UNKNOWN   = 4
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seq;
    bit<32> ack;
    bit<4>  dataOffset;
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgent;
}

header opt_kind_t {
    bit<8> kind;
}

// A TCP option with its length; its value stays in the packet.
header opt_tlv_t {
    bit<8>      kind;
    bit<8>      len;
    varbit<304> value;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    opt_kind_t[8] pads;
    opt_tlv_t     opt0;
    opt_tlv_t     opt1;
    opt_tlv_t     opt2;
}

struct metadata_t {
    bool    authSeen;
    bit<8>  optBytes;
    bit<16> peerCell;
    bit<8>  minTtl;
    bool    needAuth;
    Check   result;
}

parser BgpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        meta.optBytes = ((bit<8>) hdr.tcp.dataOffset << 2) - 20;
        transition next_option;
    }
    // Padding bytes go into the stack; up to three options with a length
    // are kept one by one. Whatever lies beyond them is payload to us. The
    // deparser writes the padding first: it has no meaning of its own.
    state next_option {
        // Nothing is looked at past the options: a segment may end there.
        transition select(meta.optBytes) {
            0: accept;
            default: peek_option;
        }
    }
    state peek_option {
        transition select(pkt.lookahead<bit<8>>()) {
            OPT_END: accept;
            OPT_NOP: parse_pad;
            default: parse_tlv;
        }
    }
    state parse_pad {
        pkt.extract(hdr.pads.next);
        meta.optBytes = meta.optBytes - 1;
        transition next_option;
    }
    state parse_tlv {
        transition select(hdr.opt0.isValid(), hdr.opt1.isValid(), hdr.opt2.isValid()) {
            (false, _, _): tlv0;
            (true, false, _): tlv1;
            (true, true, false): tlv2;
            default: accept;
        }
    }
    state tlv0 {
        bit<8> len = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(hdr.opt0, ((bit<32>) len - 2) * 8);
        meta.authSeen = meta.authSeen || hdr.opt0.kind == OPT_MD5 || hdr.opt0.kind == OPT_AO;
        meta.optBytes = meta.optBytes - len;
        transition next_option;
    }
    state tlv1 {
        bit<8> len = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(hdr.opt1, ((bit<32>) len - 2) * 8);
        meta.authSeen = meta.authSeen || hdr.opt1.kind == OPT_MD5 || hdr.opt1.kind == OPT_AO;
        meta.optBytes = meta.optBytes - len;
        transition next_option;
    }
    state tlv2 {
        bit<8> len = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(hdr.opt2, ((bit<32>) len - 2) * 8);
        meta.authSeen = meta.authSeen || hdr.opt2.kind == OPT_MD5 || hdr.opt2.kind == OPT_AO;
        meta.optBytes = meta.optBytes - len;
        transition next_option;
    }
}

control BgpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Meter<bit<16>>(1024, PNA_MeterType_t.PACKETS) peerRate;
    Register<bit<32>, bit<16>>(1024) ttlFailures;
    Register<bit<32>, bit<16>>(1024) authFailures;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) peerHits;

    action peer(bit<16> cell, bit<8> minTtl, bit<1> needAuth) {
        peerHits.count();
        meta.peerCell = cell;
        meta.minTtl = minTtl;
        meta.needAuth = needAuth == 1;
    }
    action unknown_source() {
        peerHits.count();
        meta.peerCell = UNKNOWN_PEER_CELL;
        meta.result = Check.UNKNOWN;
    }
    table peers {
        key = {
            hdr.ipv4.dst : exact @name("local");
            hdr.ipv4.src : exact @name("remote");
        }
        actions = { peer; unknown_source; }
        const default_action = unknown_source();
        pna_direct_counter = peerHits;
        size = 4096;
    }

    // Anything else to our addresses: the session ports of other protocols
    // that the host runs have their own rules.
    action punt(ClassOfService_t cos) {
        ostd.class_of_service = cos;
        send_to_port(ROUTING_QUEUE);
    }
    action discard() {
        send_to_port(DISCARD_QUEUE);
    }
    table local_services {
        key = {
            hdr.ipv4.protocol : exact @name("proto");
            hdr.tcp.dstPort   : range @name("port");
        }
        actions = { punt; discard; }
        const entries = {
            (PROTO_TCP, 22 .. 22)      : punt((ClassOfService_t) 8w2);
            (PROTO_TCP, 3784 .. 3785)  : punt((ClassOfService_t) 8w6);
            (PROTO_TCP, 49152 .. 65535): punt((ClassOfService_t) 8w0);
        }
        const default_action = discard();
        size = 64;
    }


    apply {
        if (!hdr.tcp.isValid()) {
            return;
        }
        if (hdr.tcp.dstPort != BGP_PORT && hdr.tcp.srcPort != BGP_PORT) {
            local_services.apply();
            return;
        }
        meta.result = Check.PASSED;
        peers.apply();
        if (meta.result == Check.PASSED) {
            if (hdr.ipv4.ttl < meta.minTtl) {
                meta.result = Check.TTL;
            } else if (meta.needAuth && !meta.authSeen) {
                meta.result = Check.AUTH;
            }
        }
        if (meta.result == Check.PASSED || meta.result == Check.UNKNOWN) {
            PNA_MeterColor_t color = peerRate.execute(meta.peerCell);
            if (color == PNA_MeterColor_t.RED) {
                meta.result = Check.RATE;
            } else {
                ostd.class_of_service = color == PNA_MeterColor_t.GREEN ?
                    (ClassOfService_t) 8w7 : (ClassOfService_t) 8w5;
            }
        }
        if (meta.result == Check.TTL) {
            ttlFailures.write(meta.peerCell, ttlFailures.read(meta.peerCell) + 1);
        } else if (meta.result == Check.AUTH) {
            authFailures.write(meta.peerCell, authFailures.read(meta.peerCell) + 1);
        }
        send_to_port(meta.result == Check.PASSED || meta.result == Check.UNKNOWN
                     ? ROUTING_QUEUE : DISCARD_QUEUE);
    }
}

control BgpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.pads);
        pkt.emit(hdr.opt0);
        pkt.emit(hdr.opt1);
        pkt.emit(hdr.opt2);
    }
}

PNA_NIC(BgpParser(), BgpControl(), BgpDeparser()) main;
