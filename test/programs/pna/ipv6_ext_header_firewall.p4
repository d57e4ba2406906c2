// An IPv6 extension header firewall on the PNA NIC (in the spirit of
// RFC 9098 and RFC 7112). The parser walks the extension header chain - hop
// by hop, destination options, routing, fragment - up to six headers,
// skipping each header's body, and remembers what it met. The control drops
// what has no business on the network: a hop-by-hop header that is not the
// first, a type 0 routing header (deprecated by RFC 5095), a first fragment
// without the upper-layer header (RFC 7112), a chain longer than the walker
// goes, and a chain with two routing or fragment headers. What remains is
// matched on its upper-layer protocol and port against the filter rules.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;

const bit<8> NH_HOP_BY_HOP = 0;
const bit<8> NH_TCP = 6;
const bit<8> NH_UDP = 17;
const bit<8> NH_ROUTING = 43;
const bit<8> NH_FRAGMENT = 44;
const bit<8> NH_ICMPV6 = 58;
const bit<8> NH_NONE = 59;
const bit<8> NH_DEST_OPTIONS = 60;

#define MAX_EXT 6
#define MAX_UNITS 16

enum bit<8> Reason_t {
    NONE          = 0,
    LATE_HBH      = 1,
    RH0           = 2,
    NO_UPPER      = 3,
    LONG_CHAIN    = 4,
    REPEATED      = 5,
    RULE          = 6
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

header ext_common_t {
    bit<8> nextHdr;
    bit<8> hdrExtLen;
}

header routing_t {
    bit<8> nextHdr;
    bit<8> hdrExtLen;
    bit<8> routingType;
    bit<8> segmentsLeft;
}

header fragment_t {
    bit<8>  nextHdr;
    bit<8>  reserved;
    bit<13> offset;
    bit<2>  res;
    bit<1>  more;
    bit<32> identification;
}

// The chain is kept as it came, in 8-octet units, so that what passes
// leaves unchanged.
header ext_unit_t {
    bit<64> octets;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header icmpv6_t {
    bit<8>  type;
    bit<8>  code;
}

struct headers_t {
    ethernet_t          ethernet;
    ipv6_t              ipv6;
    ext_unit_t[MAX_UNITS] units;
    l4_ports_t          ports;
    icmpv6_t            icmp;
}

struct ext_seen_t {
    bit<4>  count;
    bit<2>  routing;
    bit<2>  fragment;
    bool    late_hbh;
    bool    too_long;
    bit<8>  routing_type;
    bit<8>  segments_left;
    bit<13> fragment_offset;
}

struct metadata_t {
    ext_seen_t seen;
    bit<8>     upper;
    bit<8>     units_left;
    Reason_t   reason;
}

parser ExtWalker(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    ext_common_t ext;
    routing_t rh;
    fragment_t fh;

    state start {
        meta.seen = { 0, 0, 0, false, false, 0, 0, 0 };
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.upper = hdr.ipv6.nextHdr;
        transition select(hdr.ipv6.nextHdr) {
            NH_HOP_BY_HOP: options;
            default: next_header;
        }
    }
    // Dispatch on meta.upper, the next header of what came before.
    state next_header {
        transition select(meta.seen.count, meta.upper) {
            (_, NH_TCP): parse_ports;
            (_, NH_UDP): parse_ports;
            (_, NH_ICMPV6): parse_icmp;
            (MAX_EXT, _): too_long;
            (_, NH_HOP_BY_HOP): late_hbh;
            (_, NH_DEST_OPTIONS): options;
            (_, NH_ROUTING): parse_routing;
            (_, NH_FRAGMENT): parse_fragment;
            (_, NH_NONE): accept;
            default: accept;
        }
    }
    state too_long {
        meta.seen.too_long = true;
        transition accept;
    }
    state late_hbh {
        meta.seen.late_hbh = true;
        transition options;
    }
    state options {
        ext = pkt.lookahead<ext_common_t>();
        meta.upper = ext.nextHdr;
        meta.units_left = ext.hdrExtLen + 1;
        transition take_units;
    }
    state parse_routing {
        rh = pkt.lookahead<routing_t>();
        meta.upper = rh.nextHdr;
        meta.units_left = rh.hdrExtLen + 1;
        // A second routing header is only counted: the first one is judged.
        transition select(meta.seen.routing) {
            0: first_routing;
            default: repeated_routing;
        }
    }
    state first_routing {
        meta.seen.routing = 1;
        meta.seen.routing_type = rh.routingType;
        meta.seen.segments_left = rh.segmentsLeft;
        transition take_units;
    }
    state repeated_routing {
        meta.seen.routing = 2;
        transition take_units;
    }
    state parse_fragment {
        fh = pkt.lookahead<fragment_t>();
        meta.upper = fh.nextHdr;
        meta.units_left = 1;
        meta.seen.fragment_offset = fh.offset;
        transition select(meta.seen.fragment) {
            0: first_fragment;
            default: repeated_fragment;
        }
    }
    state first_fragment {
        meta.seen.fragment = 1;
        transition take_units;
    }
    state repeated_fragment {
        meta.seen.fragment = 2;
        transition take_units;
    }
    state take_units {
        pkt.extract(hdr.units.next);
        meta.units_left = meta.units_left - 1;
        transition select(meta.units_left) {
            0: header_done;
            default: take_units;
        }
    }
    state header_done {
        meta.seen.count = meta.seen.count + 1;
        // Later fragments carry no upper-layer header to look at.
        transition select(meta.seen.fragment, meta.seen.fragment_offset) {
            (0, _): next_header;
            (_, 0): next_header;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition accept;
    }
}

// The chain's own sanity, before any rule.
control ChainChecks(in headers_t hdr, in ext_seen_t seen, out Reason_t reason) {
    apply {
        reason = Reason_t.NONE;
        if (seen.late_hbh) {
            reason = Reason_t.LATE_HBH;
        } else if (seen.routing == 2 || seen.fragment == 2) {
            reason = Reason_t.REPEATED;
        } else if (seen.too_long) {
            reason = Reason_t.LONG_CHAIN;
        } else if (seen.routing == 1 && seen.routing_type == 0 &&
                   seen.segments_left != 0) {
            reason = Reason_t.RH0;
        } else if (seen.fragment == 1 && seen.fragment_offset == 0 &&
                   !hdr.ports.isValid() && !hdr.icmp.isValid()) {
            reason = Reason_t.NO_UPPER;
        }
    }
}

control FirewallControl(inout headers_t hdr, inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Reason_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) drops;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) rule_hits;
    ChainChecks() checks;

    action permit(PortId_t port) {
        rule_hits.count();
        send_to_port(port);
    }
    action deny() {
        rule_hits.count();
        meta.reason = Reason_t.RULE;
    }
    table rules {
        key = {
            hdr.ipv6.dstAddr   : ternary @name("dst");
            meta.upper         : ternary @name("upper");
            hdr.ports.dstPort  : range @name("dst_port");
            hdr.icmp.type      : ternary @name("icmp_type");
            meta.seen.fragment     : optional @name("fragment");
        }
        actions = { permit; deny; }
        default_action = deny();
        pna_direct_counter = rule_hits;
        size = 4096;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            // A chain longer than the units kept: too long to judge.
            meta.reason = Reason_t.LONG_CHAIN;
        } else if (!hdr.ipv6.isValid()) {
            send_to_port((PortId_t)32w0);
            return;
        } else {
            checks.apply(hdr, meta.seen, meta.reason);
        }
        if (meta.reason == Reason_t.NONE) {
            rules.apply();
        }
        if (meta.reason != Reason_t.NONE) {
            drops.count(meta.reason);
            drop_packet();
        }
    }
}

control FirewallDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.units);
        pkt.emit(hdr.ports);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(ExtWalker(), FirewallControl(), FirewallDeparser()) main;
