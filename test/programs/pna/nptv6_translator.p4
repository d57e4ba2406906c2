// Translates IPv6 prefixes at a site border without keeping state. Packets
// from the inside have their /48 source prefix replaced by the site's
// external prefix; packets from the outside get their destination prefix
// mapped back. The translation is checksum-neutral: the 16-bit word after
// the prefix absorbs the one's-complement difference of the two prefixes,
// so TCP and UDP checksums stay valid and no L4 header is rewritten. The
// parser steps over extension headers the controller lists, to count the
// transport protocol; translated packets lose one hop.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
// The inside ports of this NIC are numbered below this one.
const PortIdUint_t FIRST_OUTSIDE_PORT = 16;

error { BadIpVersion }
typedef bit<48> Prefix48_t;
type bit<16> Adjust_t;
enum bit<8> L4Kind_t { OTHER = 0, TCP = 6, UDP = 17, ICMP6 = 58 }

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

// The fixed part of a Hop-by-Hop, Routing or Destination Options header.
header ext_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<48> data;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header icmp6_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

header_union transport_t {
    ports_t tcp;
    ports_t udp;
    icmp6_t icmp6;
}

struct headers_t {
    ethernet_t  ethernet;
    ipv6_t      ipv6;
    ext_t       ext;
    transport_t l4;
}

struct address_view_t {
    Prefix48_t prefix;
    bit<16>    subnet;
    bit<64>    iid;
}

struct translate_t {
    address_view_t addr;
    Prefix48_t     newPrefix;
    Adjust_t       adjust;
    bool           done;
}

struct metadata_t {
    bool        outside;
    L4Kind_t    l4;
    translate_t xlat;
}

// One's-complement addition of two 16-bit words.
bit<16> ones_add(in bit<16> a, in bit<16> b) {
    bit<17> s = (bit<17>) a + (bit<17>) b;
    return s[15:0] + (bit<16>) s[16:16];
}

// The one's-complement sum of the three words of a /48 prefix.
bit<16> prefix_sum(in Prefix48_t p) {
    return ones_add(ones_add(p[47:32], p[31:16]), p[15:0]);
}

// Splits an address into prefix, subnet word and interface identifier.
void split(in bit<128> addr, out address_view_t v) {
    v.prefix = addr[127:80];
    v.subnet = addr[79:64];
    v.iid = addr[63:0];
}

// The subnet word that keeps the checksum: old + sum(old prefix) - sum(new).
// 0xffff, the second form of zero, is never written back.
bit<16> neutral_subnet(in address_view_t v, in Prefix48_t to) {
    bit<16> w = ones_add(ones_add(v.subnet, prefix_sum(v.prefix)), ~prefix_sum(to));
    return w == 0xffff ? 16w0 : w;
}

parser NptParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<8>>(4) skipped_ext;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        verify(hdr.ipv6.version == 6, error.BadIpVersion);
        transition select(hdr.ipv6.nextHdr) {
            6: parse_tcp;
            17: parse_udp;
            58: parse_icmp6;
            skipped_ext: parse_ext;
            default: accept;
        }
    }
    state parse_ext {
        pkt.extract(hdr.ext);
        pkt.advance((bit<32>) hdr.ext.hdrExtLen << 6);
        transition select(hdr.ext.nextHdr) {
            6: parse_tcp;
            17: parse_udp;
            58: parse_icmp6;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.l4.tcp);
        meta.l4 = L4Kind_t.TCP;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.l4.udp);
        meta.l4 = L4Kind_t.UDP;
        transition accept;
    }
    state parse_icmp6 {
        pkt.extract(hdr.l4.icmp6);
        meta.l4 = L4Kind_t.ICMP6;
        transition accept;
    }
}

control NptControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) outbound_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) inbound_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) per_l4;

    action to_external(Prefix48_t external, PortId_t uplink) {
        meta.xlat.newPrefix = external;
        meta.xlat.adjust = (Adjust_t) neutral_subnet(meta.xlat.addr, external);
        hdr.ipv6.srcAddr = external ++ (bit<16>) meta.xlat.adjust ++ meta.xlat.addr.iid;
        meta.xlat.done = true;
        send_to_port(uplink);
    }
    table outbound {
        key = { hdr.ipv6.srcAddr[127:80] : exact @name("inside_prefix"); }
        actions = { to_external; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = outbound_hits;
        size = 256;
    }

    action to_internal(Prefix48_t internal) {
        meta.xlat.newPrefix = internal;
        meta.xlat.adjust = (Adjust_t) neutral_subnet(meta.xlat.addr, internal);
        hdr.ipv6.dstAddr = internal ++ (bit<16>) meta.xlat.adjust ++ meta.xlat.addr.iid;
        meta.xlat.done = true;
    }
    table inbound {
        key = { hdr.ipv6.dstAddr[127:80] : exact @name("outside_prefix"); }
        actions = { to_internal; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = inbound_hits;
        size = 256;
    }

    action forward(PortId_t port, bit<48> nextHopMac) {
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = nextHopMac;
        send_to_port(port);
    }
    table inside_route {
        key = { hdr.ipv6.dstAddr : lpm @name("dst"); }
        actions = { forward; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    action tally() { }
    table l4_stats {
        key = {
            meta.l4      : exact @name("l4");
            meta.outside : exact @name("outside");
        }
        actions = { tally; }
        const default_action = tally();
        pna_direct_counter = per_l4;
        size = 16;
    }

    apply {
        if (!hdr.ipv6.isValid() || istd.parser_error != error.NoError) {
            return;
        }
        meta.outside = (PortIdUint_t) istd.input_port >= FIRST_OUTSIDE_PORT;
        if (meta.outside) {
            split(hdr.ipv6.dstAddr, meta.xlat.addr);
            inbound.apply();
            if (meta.xlat.done) {
                inside_route.apply();
            }
        } else {
            split(hdr.ipv6.srcAddr, meta.xlat.addr);
            outbound.apply();
        }
        l4_stats.apply();
        if (meta.xlat.done) {
            hdr.ipv6.hopLimit = hdr.ipv6.hopLimit |-| 1;
            if (hdr.ipv6.hopLimit == 0) {
                send_to_port((PortId_t) (InterfaceIdUint_t) PNA_PORT_CPU);
            }
        }
    }
}

control NptDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ext);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(NptParser(), NptControl(), NptDeparser()) main;
