// A stateless ACL with fragment checks, in front of a host that serves the
// Internet. IPv4 and IPv6 (with its fragment header) are parsed into one
// view: the protocol, the addresses folded to their routing prefix, the
// fragment offset and whether more fragments follow. The ports and TCP
// flags exist only in a first fragment; later fragments match rules that
// ask for no ports. Fragments that are attacks of their own are refused
// before any rule: a first fragment too short to hold the TCP header, a
// TCP fragment at offset 8 bytes (which could overwrite the flags of the
// first), and fragments of protocols the host never fragments. The rule
// table holds the site's policy as initial entries with priorities, ranges,
// masks and optional fields; the controller may add to it. UDP to the
// tunnel ports the controller lists in a value set bypasses the rules.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_FRAGMENT = 44;
const bit<8>  PROTO_ICMP6 = 58;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

#define TCP_SYN 0x02
#define TCP_ACK 0x10

enum bit<8> Refusal_t {
    NONE            = 0,
    TINY_FRAGMENT   = 1,
    OVERLAP         = 2,
    FRAGMENTED_ICMP = 3,
    BY_RULE         = 4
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
    bit<1>  reserved;
    bit<1>  dontFragment;
    bit<1>  moreFragments;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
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

header ipv6_frag_t {
    bit<8>  nextHdr;
    bit<8>  reserved;
    bit<13> fragOffset;
    bit<2>  res;
    bit<1>  moreFragments;
    bit<32> identification;
}

header_union l3_t {
    ipv4_t v4;
    ipv6_t v6;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

// What follows the ports in TCP, up to the flags.
header tcp_rest_t {
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t  ethernet;
    l3_t        l3;
    ipv6_frag_t frag;
    l4_ports_t  ports;
    tcp_rest_t  tcp;
}

// One view of either IP version.
struct ip_view_t {
    bit<8>  proto;
    bit<64> srcPrefix;
    bit<64> dstPrefix;
    bit<13> fragOffset;
    bit<1>  moreFragments;
    bit<16> payloadLen;     // bytes after the IP header(s)
}

struct metadata_t {
    ip_view_t ip;
    bool      bypass;
    Refusal_t refusal;
}

bool is_fragment(in ip_view_t ip) {
    return ip.fragOffset != 0 || ip.moreFragments == 1;
}

parser AclParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) tunnel_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.l3.v4);
        // Options are refused by a rule (the header length is a key), so
        // an IPv4 packet with them is not looked into further.
        meta.ip = { hdr.l3.v4.protocol, 32w0 ++ hdr.l3.v4.srcAddr, 32w0 ++ hdr.l3.v4.dstAddr,
                    hdr.l3.v4.fragOffset, hdr.l3.v4.moreFragments,
                    hdr.l3.v4.totalLen - 20 };
        transition select(hdr.l3.v4.ihl, hdr.l3.v4.fragOffset) {
            (5, 0): parse_l4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.l3.v6);
        meta.ip.proto = hdr.l3.v6.nextHdr;
        meta.ip.srcPrefix = hdr.l3.v6.srcAddr[127:64];
        meta.ip.dstPrefix = hdr.l3.v6.dstAddr[127:64];
        meta.ip.payloadLen = hdr.l3.v6.payloadLen;
        transition select(hdr.l3.v6.nextHdr) {
            PROTO_FRAGMENT: parse_ipv6_frag;
            default: parse_l4;
        }
    }
    state parse_ipv6_frag {
        pkt.extract(hdr.frag);
        meta.ip.proto = hdr.frag.nextHdr;
        meta.ip.fragOffset = hdr.frag.fragOffset;
        meta.ip.moreFragments = hdr.frag.moreFragments;
        meta.ip.payloadLen = meta.ip.payloadLen - 8;
        transition select(hdr.frag.fragOffset) {
            0: parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        transition select(meta.ip.proto) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        // A first fragment may end before the flags: the check below
        // needs what was extracted, not a parser error.
        transition select(meta.ip.payloadLen) {
            0 .. 19: accept;
            default: parse_tcp_rest;
        }
    }
    state parse_tcp_rest {
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.ports);
        transition select(hdr.ports.dstPort) {
            tunnel_ports: tunnel;
            default: accept;
        }
    }
    state tunnel {
        meta.bypass = true;
        transition accept;
    }
}

control AclControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) rule_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) refusals;

    action permit() {
        send_to_port(HOST_VPORT);
    }
    action deny() {
        meta.refusal = Refusal_t.BY_RULE;
    }
    table rules {
        key = {
            hdr.l3.v6.isValid()    : exact @name("is_v6");
            meta.ip.proto          : ternary @name("proto");
            meta.ip.srcPrefix      : ternary @name("src");
            meta.ip.dstPrefix      : ternary @name("dst");
            hdr.ports.isValid()    : optional @name("has_ports");
            hdr.ports.srcPort      : range @name("sport");
            hdr.ports.dstPort      : range @name("dport");
            hdr.tcp.flags          : ternary @name("tcp_flags");
            hdr.l3.v4.ihl          : optional @name("ihl");
        }
        actions = { permit; deny; }
        default_action = deny();
        pna_direct_counter = rule_hits;
        size = 4096;
        entries = {
            // Web and mail to the servers' IPv4 block 192.0.2.0/24.
            priority=190: (false, PROTO_TCP, _, 0xc0000200 &&& 0xffffff00, true, _,
                           80 .. 80, _, 5) : permit();
            priority=180: (false, PROTO_TCP, _, 0xc0000200 &&& 0xffffff00, true, _,
                           443 .. 443, _, 5) : permit();
            priority=170: (false, PROTO_TCP, _, 0xc0000219, true, _, 25 .. 25, _, 5) : permit();
            // Replies to the host's own connections: ACK set, to its
            // ephemeral ports.
            priority=160: (false, PROTO_TCP, _, _, true, _, 32768 .. 65535,
                           TCP_ACK &&& TCP_ACK, 5) : permit();
            priority=150: (true, PROTO_TCP, _, _, true, _, 32768 .. 65535,
                           TCP_ACK &&& TCP_ACK, _) : permit();
            // DNS replies from the resolvers' network only.
            priority=140: (false, PROTO_UDP, 0xcb007100 &&& 0xffffff00, _, true, 53 .. 53,
                           1024 .. 65535, _, 5) : permit();
            // Later fragments carry no ports: permitted when their
            // first fragment was (it is reassembled only then).
            priority=130: (false, PROTO_TCP, _, 0xc0000200 &&& 0xffffff00, false, _, _, _, 5)
                          : permit();
            priority=120: (true, PROTO_TCP, _, 0x20010db800010000 &&& 0xffffffffffff0000,
                           false, _, _, _, _) : permit();
            // ICMP (echo and errors) in both versions.
            priority=110: (false, PROTO_ICMP, _, _, false, _, _, _, 5) : permit();
            priority=100: (true, PROTO_ICMP6, _, _, false, _, _, _, _) : permit();
            // Web over IPv6 to the servers' /48.
            priority=90: (true, PROTO_TCP, _, 0x20010db800010000 &&& 0xffffffffffff0000,
                           true, _, 443 .. 443, _, _) : permit();
        }
    }

    action refuse() {
        drop_packet();
    }
    table refused {
        key = { meta.refusal : exact @name("why"); }
        actions = { refuse; }
        const entries = {
            Refusal_t.TINY_FRAGMENT   : refuse();
            Refusal_t.OVERLAP         : refuse();
            Refusal_t.FRAGMENTED_ICMP : refuse();
            Refusal_t.BY_RULE         : refuse();
        }
        const default_action = refuse();
        pna_direct_counter = refusals;
    }

    apply {
        if (!hdr.l3.isValid()) {
            permit();
            return;
        }
        meta.refusal = Refusal_t.NONE;
        if (meta.ip.proto == PROTO_TCP && meta.ip.fragOffset == 0 && !hdr.tcp.isValid() &&
            is_fragment(meta.ip)) {
            meta.refusal = Refusal_t.TINY_FRAGMENT;
        } else if (meta.ip.proto == PROTO_TCP && meta.ip.fragOffset == 1) {
            meta.refusal = Refusal_t.OVERLAP;
        } else if ((meta.ip.proto == PROTO_ICMP || meta.ip.proto == PROTO_ICMP6) &&
                   is_fragment(meta.ip)) {
            meta.refusal = Refusal_t.FRAGMENTED_ICMP;
        } else if (meta.bypass) {
            permit();
            return;
        } else {
            rules.apply();
        }
        if (meta.refusal != Refusal_t.NONE) {
            refused.apply();
        }
    }
}

control AclDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.l3);
        pkt.emit(hdr.frag);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(AclParser(), AclControl(), AclDeparser()) main;
