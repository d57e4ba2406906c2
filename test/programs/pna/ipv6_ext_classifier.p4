// A deep-packet classifier for IPv6 on a host-facing PNA NIC. The parser
// walks the chain of extension headers in a loop on the last next-header
// value: hop-by-hop options (whose option TLVs are read one by one, counting
// down the bytes left, so that a router alert or a jumbo payload is noticed
// and the rest skipped: the NIC consumes this header, which is meant for
// routers, and strips it before the host sees the packet), destination
// options (up to two, a stack whose options are a varbit field), the routing
// header (its data a varbit field too) and the fragment header. After the chain come TCP, UDP, SCTP or ICMPv6, but only in the
// first fragment. A rule table with masked and ranged constant entries
// classifies the packet on the extension headers it carried, its upper
// protocol and port; the class picks the port. Packets still routed through
// further segments or carrying a hop-by-hop alert go to the control plane.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;

const bit<8> NH_HOPOPT   = 0;
const bit<8> NH_TCP      = 6;
const bit<8> NH_UDP      = 17;
const bit<8> NH_ROUTING  = 43;
const bit<8> NH_FRAGMENT = 44;
const bit<8> NH_ICMPV6   = 58;
const bit<8> NH_NONE     = 59;
const bit<8> NH_DSTOPTS  = 60;
const bit<8> NH_SCTP     = 132;

// Hop-by-hop option types.
const bit<8> OPT_PAD1         = 0x00;
const bit<8> OPT_PADN         = 0x01;
const bit<8> OPT_ROUTER_ALERT = 0x05;
const bit<8> OPT_JUMBO        = 0xc2;

// What the chain carried, one bit per kind of extension header.
const bit<4> SEEN_HOPOPT   = 0b0001;
const bit<4> SEEN_DSTOPTS  = 0b0010;
const bit<4> SEEN_ROUTING  = 0b0100;
const bit<4> SEEN_FRAGMENT = 0b1000;

const PortId_t CPU_PORT = (PortId_t) 0xfffffffd;

error {
    NotIpv6,
    ChainTooLong,
    BadOptionLength,
    BadJumbo
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

// The fixed part of the hop-by-hop options header; the options follow,
// (hdrExtLen + 1) * 8 - 2 bytes of them.
header opt_ext_t {
    bit<8> nextHdr;
    bit<8> hdrExtLen;
}

header dstopts_t {
    bit<8>       nextHdr;
    bit<8>       hdrExtLen;
    varbit<2032> options;
}

// One option TLV, as peeked at before it is skipped.
header opt_tlv_t {
    bit<8> optType;
    bit<8> optLen;
}

// A jumbo payload's length replaces the payload length, which is then 0.
header jumbo_t {
    bit<8>  optType;
    bit<8>  optLen;
    bit<32> jumboLen;
}

header router_alert_t {
    bit<8>  optType;
    bit<8>  optLen;
    bit<16> value;
}

// The routing header with its type-specific data: up to 16 addresses.
header routing_t {
    bit<8>        nextHdr;
    bit<8>        hdrExtLen;
    bit<8>        routingType;
    bit<8>        segmentsLeft;
    bit<32>       reserved;
    varbit<2048>  data;
}

header fragment_t {
    bit<8>  nextHdr;
    bit<8>  reserved;
    bit<13> fragOffset;
    bit<2>  res;
    bit<1>  more;
    bit<32> ident;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header sctp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> verifTag;
    bit<32> checksum;
}

header icmpv6_t {
    bit<8>  msgType;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv6_t         ipv6;
    opt_ext_t      hopopt;
    router_alert_t alert;
    jumbo_t        jumbo;
    dstopts_t[2]   dstopts;
    routing_t      routing;
    fragment_t     fragment;
    tcp_t          tcp;
    udp_t          udp;
    sctp_t         sctp;
    icmpv6_t       icmpv6;
}

struct metadata_t {
    bit<8>  upperProto;   // the next-header value that ended the chain
    bit<4>  seen;         // SEEN_* bits
    bit<4>  depth;        // extension headers walked
    bit<16> optLeft;      // hop-by-hop option bytes not read yet
    bit<13> fragOffset;
    bit<16> l4Port;       // destination port, or ICMPv6 type and code
    bit<8>  class;
    bit<64> flowKey;
}

parser ExtParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        verify(hdr.ipv6.version == 6, error.NotIpv6);
        meta.upperProto = hdr.ipv6.nextHdr;
        transition select(hdr.ipv6.nextHdr) {
            NH_HOPOPT: parse_hopopt;
            default: walk_chain;
        }
    }
    // Hop-by-hop options may only come first.
    state parse_hopopt {
        pkt.extract(hdr.hopopt);
        meta.seen = meta.seen | SEEN_HOPOPT;
        meta.depth = meta.depth + 1;
        meta.upperProto = hdr.hopopt.nextHdr;
        meta.optLeft = ((bit<16>) hdr.hopopt.hdrExtLen + 1) * 8
                       - (bit<16>) hdr.hopopt.minSizeInBytes();
        transition next_option;
    }
    // The option loop: the bytes left and the next option's type decide.
    state next_option {
        transition select(meta.optLeft, pkt.lookahead<bit<8>>()) {
            (0, _): walk_chain;
            (_, OPT_PAD1): skip_pad1;
            (_, OPT_ROUTER_ALERT): parse_alert;
            (_, OPT_JUMBO): parse_jumbo;
            (_, OPT_PADN): skip_option;
            default: skip_option;
        }
    }
    state skip_pad1 {
        pkt.advance(8);
        meta.optLeft = meta.optLeft - 1;
        transition next_option;
    }
    state parse_alert {
        pkt.extract(hdr.alert);
        verify(hdr.alert.optLen == 2, error.BadOptionLength);
        meta.optLeft = meta.optLeft |-| 4;
        transition next_option;
    }
    state parse_jumbo {
        pkt.extract(hdr.jumbo);
        verify(hdr.jumbo.optLen == 4 && hdr.ipv6.payloadLen == 0
               && hdr.jumbo.jumboLen > 65535, error.BadJumbo);
        meta.optLeft = meta.optLeft |-| (bit<16>) hdr.jumbo.minSizeInBytes();
        transition next_option;
    }
    state skip_option {
        opt_tlv_t tlv = pkt.lookahead<opt_tlv_t>();
        bit<16> total = (bit<16>) tlv.optLen + 2;
        verify(total <= meta.optLeft, error.BadOptionLength);
        pkt.advance((bit<32>) total << 3);
        meta.optLeft = meta.optLeft - total;
        transition next_option;
    }

    // The chain after hop-by-hop: the depth bounds the loop.
    state walk_chain {
        verify(meta.depth < 8, error.ChainTooLong);
        transition select(meta.upperProto, meta.depth, meta.seen) {
            (NH_DSTOPTS, _, _): parse_dstopts;
            (NH_ROUTING, _, 0b0000 &&& 0b0100): parse_routing;
            (NH_FRAGMENT, _, 0b0000 &&& 0b1000): parse_fragment;
            (NH_TCP, _, _): first_fragment;
            (NH_UDP, _, _): first_fragment;
            (NH_SCTP, _, _): first_fragment;
            (NH_ICMPV6, _, _): first_fragment;
            default: accept;
        }
    }
    state parse_dstopts {
        bit<8> extLen = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(hdr.dstopts.next, ((bit<32>) extLen * 8 + 6) * 8);
        meta.seen = meta.seen | SEEN_DSTOPTS;
        meta.depth = meta.depth + 1;
        meta.upperProto = hdr.dstopts.last.nextHdr;
        transition walk_chain;
    }
    state parse_routing {
        bit<8> extLen = pkt.lookahead<bit<16>>()[7:0];
        pkt.extract(hdr.routing, (bit<32>) extLen * 64);
        meta.seen = meta.seen | SEEN_ROUTING;
        meta.depth = meta.depth + 1;
        meta.upperProto = hdr.routing.nextHdr;
        transition walk_chain;
    }
    state parse_fragment {
        pkt.extract(hdr.fragment);
        meta.seen = meta.seen | SEEN_FRAGMENT;
        meta.depth = meta.depth + 1;
        meta.upperProto = hdr.fragment.nextHdr;
        meta.fragOffset = hdr.fragment.fragOffset;
        transition walk_chain;
    }
    // Later fragments carry no upper header.
    state first_fragment {
        transition select(hdr.fragment.isValid(), meta.fragOffset,
                          meta.upperProto) {
            (true, 1 .. 0x1fff, _): accept;
            (_, _, NH_TCP): parse_tcp;
            (_, _, NH_UDP): parse_udp;
            (_, _, NH_SCTP): parse_sctp;
            (_, _, NH_ICMPV6): parse_icmpv6;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.l4Port = hdr.tcp.dstPort;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.l4Port = hdr.udp.dstPort;
        transition accept;
    }
    state parse_sctp {
        pkt.extract(hdr.sctp);
        meta.l4Port = hdr.sctp.dstPort;
        transition accept;
    }
    state parse_icmpv6 {
        pkt.extract(hdr.icmpv6);
        meta.l4Port = hdr.icmpv6.msgType ++ hdr.icmpv6.code;
        transition accept;
    }
}

control ExtControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    action classify(bit<8> class, PortId_t port) {
        meta.class = class;
        send_to_port(port);
    }
    action to_cpu() {
        meta.class = 0xff;
        send_to_port(CPU_PORT);
    }
    action drop() {
        drop_packet();
    }

    // The chain's shape, the upper protocol and its port; masks and ranges
    // together, the first matching rule wins.
    table chain_rules {
        key = {
            meta.seen       : ternary @name("seen");
            meta.upperProto : ternary @name("proto");
            meta.l4Port     : range   @name("port");
        }
        actions = { classify; to_cpu; drop; }
        const entries = {
            // Hop-by-hop options on anything but ICMPv6 neighbour discovery.
            (SEEN_HOPOPT &&& SEEN_HOPOPT, NH_ICMPV6, 0x8700 .. 0x88ff) :
                classify(8w3, (PortId_t) 2);
            (SEEN_HOPOPT &&& SEEN_HOPOPT, _, _) : to_cpu();
            // Fragments without upper header.
            (SEEN_FRAGMENT &&& 0b1001, NH_NONE &&& 0xff, _) : drop();
            (0b0000 &&& 0b1111, NH_TCP, 0 .. 1023) : classify(1, (PortId_t) 1);
            (0b0000 &&& 0b1110, NH_UDP, 53 .. 53) : classify(2, (PortId_t) 1);
            (_, NH_SCTP, 36412 .. 36422) : classify(4, (PortId_t) 3);
            (_, NH_ICMPV6, 0x8000 .. 0x81ff) : classify(5, (PortId_t) 4);
        }
        const default_action = classify(0, (PortId_t) 0);
    }

    // Addresses the NIC itself answers for: link-local and the site's /48
    // (the controller fills the prefixes).
    action to_local() {
        send_to_port(CPU_PORT);
    }
    table local_addresses {
        key = { hdr.ipv6.dstAddr : lpm @name("dst"); }
        actions = { to_local; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    // Sources that never appear on the wire (documentation, unspecified and
    // unique-local prefixes, on the address's top 32 bits), and network
    // control traffic (the DSCP's top code points) from outside.
    table bogons {
        key = {
            hdr.ipv6.srcAddr[127:96]     : lpm   @name("src_top");
            hdr.ipv6.trafficClass[7:2]   : range @name("dscp");
        }
        actions = { drop; NoAction; }
        const entries = {
            (0x20010db8, _) : drop();
            (0x00000000 &&& 0xff000000, _) : drop();
            (0xfc000000 &&& 0xfe000000, _) : drop();
            (_, 48 .. 63) : drop();
        }
        const default_action = NoAction();
    }

    apply {
        if (!hdr.ipv6.isValid()) {
            return;
        }
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        // A flow key from the low halves of the addresses, a slice of a slice.
        meta.flowKey = hdr.ipv6.srcAddr[63:0][31:0] ++ hdr.ipv6.dstAddr[63:32][31:16]
                       ++ meta.l4Port;

        bool linkLocal = (hdr.ipv6.dstAddr & 0xffc00000000000000000000000000000)
                         == 0xfe800000000000000000000000000000;
        bool multicast = hdr.ipv6.dstAddr[127:120] == 0xff;
        if (linkLocal || (multicast && hdr.ipv6.dstAddr[115:112] <= 2)) {
            to_local();
            return;
        }
        if (hdr.routing.isValid() && hdr.routing.segmentsLeft != 0) {
            to_cpu();
            return;
        }
        if (hdr.jumbo.isValid() || hdr.alert.isValid() && hdr.alert.value == 0) {
            to_cpu();
            return;
        }
        // The parser skipped the options it did not keep: the header goes.
        if (hdr.hopopt.isValid()) {
            hdr.ipv6.nextHdr = hdr.hopopt.nextHdr;
            hdr.ipv6.payloadLen = hdr.ipv6.payloadLen
                                  - (((bit<16>) hdr.hopopt.hdrExtLen + 1) << 3);
            hdr.hopopt.setInvalid();
            hdr.alert.setInvalid();
            hdr.jumbo.setInvalid();
        }
        if (bogons.apply().hit) {
            return;
        }
        if (local_addresses.apply().hit) {
            return;
        }
        chain_rules.apply();
        if (hdr.ipv6.hopLimit <= 1) {
            to_cpu();
        } else {
            hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        }
    }
}

// Every header is listed; only the ones the packet carried and the NIC
// kept are written.
control ExtDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.hopopt);
        pkt.emit(hdr.alert);
        pkt.emit(hdr.jumbo);
        pkt.emit(hdr.dstopts);
        pkt.emit(hdr.routing);
        pkt.emit(hdr.fragment);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.sctp);
        pkt.emit(hdr.icmpv6);
    }
}

PNA_NIC(ExtParser(), ExtControl(), ExtDeparser()) main;
