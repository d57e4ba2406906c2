// An ILA (identifier-locator addressing) router on the PNA NIC.
//
// An IPv6 address seen by applications is a SIR address: a 64-bit SIR prefix
// and a 64-bit identifier. Packets from the network to a SIR prefix the NIC
// serves have their upper 64 bits rewritten to the locator of the node that
// currently hosts the identifier (an LPM on the SIR prefix plus an exact
// match on the identifier) and leave through that node's port. Packets from
// the local nodes to an ILA address go the other way: the locator is mapped
// back to its SIR prefix. Each rewrite fixes the TCP, UDP or ICMPv6 checksum
// incrementally (RFC 1624), in a sub-control that folds the old and the new
// address into one's-complement sums with functions. The mapping table counts
// its hits per entry.
#include <core.p4>
#include <pna.p4>

typedef bit<48>  mac_t;
typedef bit<128> ip6_t;
type bit<64> Locator_t;
type bit<64> SirPrefix_t;

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_TCP = 6;
const bit<8>  NH_UDP = 17;
const bit<8>  NH_ICMP6 = 58;

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header ipv6_t {
    bit<4>  version;
    bit<8>  trafficClass;
    bit<20> flowLabel;
    bit<16> payloadLen;
    bit<8>  nextHdr;
    bit<8>  hopLimit;
    ip6_t   src;
    ip6_t   dst;
}
header tcp_t {
    bit<16> sport; bit<16> dport; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags;
    bit<16> window; bit<16> checksum; bit<16> urgent;
}
header udp_t { bit<16> sport; bit<16> dport; bit<16> len; bit<16> checksum; }
header icmp6_t { bit<8> type; bit<8> code; bit<16> checksum; }

header_union l4_u {
    tcp_t   tcp;
    udp_t   udp;
    icmp6_t icmp6;
}

struct headers_t {
    ethernet_t eth;
    ipv6_t     ipv6;
    l4_u       l4;
}

enum Direction_t { FROM_NETWORK, FROM_NODE, OTHER }

struct meta_t {
    ip6_t   before;
    ip6_t   after;
    bool    rewritten;
}

parser IlaParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.version, hdr.ipv6.nextHdr) {
            (6, NH_TCP): parse_tcp;
            (6, NH_UDP): parse_udp;
            (6, NH_ICMP6): parse_icmp6;
            default: accept;
        }
    }
    state parse_tcp   { pkt.extract(hdr.l4.tcp);   transition accept; }
    state parse_udp   { pkt.extract(hdr.l4.udp);   transition accept; }
    state parse_icmp6 { pkt.extract(hdr.l4.icmp6); transition accept; }
}

// One's-complement addition of 16-bit words.
bit<16> ones_add(in bit<16> a, in bit<16> b) {
    bit<17> s = (bit<17>) a + (bit<17>) b;
    return s[15:0] + (bit<16>) s[16:16];
}

// One's-complement sum of the eight 16-bit words of an IPv6 address.
bit<16> fold128(in ip6_t x) {
    bit<16> s = ones_add(x[127:112], x[111:96]);
    s = ones_add(s, x[95:80]);
    s = ones_add(s, x[79:64]);
    s = ones_add(s, x[63:48]);
    s = ones_add(s, x[47:32]);
    s = ones_add(s, x[31:16]);
    return ones_add(s, x[15:0]);
}

// Adjusts a transport checksum that covers an address changed from `before`
// to `after`: HC' = ~(~HC + ~m + m'). A UDP checksum that comes out as 0 is
// sent as 0xffff, since 0 means "no checksum".
control ChecksumDelta(inout bit<16> csum, in ip6_t before, in ip6_t after,
                      in bool zero_is_none) {
    apply {
        bit<16> sum = ones_add(~csum, ~fold128(before));
        sum = ones_add(sum, fold128(after));
        csum = ~sum;
        if (zero_is_none && csum == 0) {
            csum = 0xffff;
        }
    }
}

control IlaControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) map_hits;
    ChecksumDelta() fix_tcp;
    ChecksumDelta() fix_udp;
    ChecksumDelta() fix_icmp6;
    Direction_t dir = Direction_t.OTHER;

    action from_network() { dir = Direction_t.FROM_NETWORK; }
    action from_node()    { dir = Direction_t.FROM_NODE; }

    table port_role {
        key = { istd.input_port : exact; }
        actions = { from_network; from_node; NoAction; }
        const default_action = NoAction();
        const entries = {
            (PortId_t) 32w1 : from_network();
            (PortId_t) 32w2 : from_network();
        }
        size = 64;
    }

    action to_locator(Locator_t loc, PortId_t port, mac_t next_hop) {
        hdr.ipv6.dst = (bit<64>) loc ++ hdr.ipv6.dst[63:0];
        hdr.eth.src = hdr.eth.dst;
        hdr.eth.dst = next_hop;
        send_to_port(port);
        meta.rewritten = true;
    }
    action unknown_identifier() {
        send_to_port((PortId_t) 32w0x100);
    }

    @name("sir_to_ila")
    table ila_map {
        key = {
            hdr.ipv6.dst[127:64] : lpm @name("sir_prefix");
            hdr.ipv6.dst[63:0]   : exact @name("identifier");
        }
        actions = { to_locator; unknown_identifier; }
        default_action = unknown_identifier();
        pna_direct_counter = map_hits;
        size = 65536;
    }

    action to_sir(SirPrefix_t sir, PortId_t uplink) {
        hdr.ipv6.src = (bit<64>) sir ++ hdr.ipv6.src[63:0];
        send_to_port(uplink);
        meta.rewritten = true;
    }

    @name("ila_to_sir")
    table sir_map {
        key = { hdr.ipv6.src[127:64] : exact @name("locator"); }
        actions = { to_sir; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        meta.rewritten = false;
        if (!hdr.ipv6.isValid() || hdr.ipv6.hopLimit <= 1) {
            send_to_port((PortId_t) 32w0x100);
            exit;
        }
        port_role.apply();
        if (dir == Direction_t.FROM_NETWORK) {
            meta.before = hdr.ipv6.dst;
            ila_map.apply();
            meta.after = hdr.ipv6.dst;
        } else if (dir == Direction_t.FROM_NODE) {
            meta.before = hdr.ipv6.src;
            sir_map.apply();
            meta.after = hdr.ipv6.src;
        } else {
            send_to_port((PortId_t) 32w0x100);
            exit;
        }
        if (!meta.rewritten) {
            return;
        }
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        if (hdr.l4.tcp.isValid()) {
            fix_tcp.apply(hdr.l4.tcp.checksum, meta.before, meta.after, false);
        } else if (hdr.l4.udp.isValid() && hdr.l4.udp.checksum != 0) {
            fix_udp.apply(hdr.l4.udp.checksum, meta.before, meta.after, true);
        } else if (hdr.l4.icmp6.isValid()) {
            fix_icmp6.apply(hdr.l4.icmp6.checksum, meta.before, meta.after, false);
        }
    }
}

control IlaDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(IlaParser(), IlaControl(), IlaDeparser()) main;
