// The border relay of a MAP-E domain (mapping of address and port with
// encapsulation). Customer edges share public IPv4 addresses: each owns one
// port set (its PSID) of one address and reaches the relay over IPv6.
// Towards the customers the relay finds the mapping rule of the IPv4
// destination, takes the PSID out of the destination port (the echo
// identifier for ICMP), computes the customer edge's IPv6 address from the
// rule, the address suffix and the PSID, and wraps the packet in IPv6.
// From the customers it unwraps IPv4-in-IPv6, but only when the IPv4
// source and its port are the ones the outer IPv6 source may use; anything
// else is spoofed and dropped. Fragments, which carry no port, go to the
// host's reassembly under a meter; expired TTLs are dropped. Every drop is
// counted by reason.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_IPIP = 4;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t HOST_PORT = (PortId_t) 32w0;
const PortId_t V4_PORT = (PortId_t) 32w1;
const PortId_t V6_PORT = (PortId_t) 32w2;
// Ports 0 to 4095 belong to no PSID (offset 4).
const bit<8>  PSID_OFFSET = 4;

enum bit<8> drop_t {
    NO_RULE    = 0,
    SPOOFED    = 1,
    TTL        = 2,
    NO_PORT    = 3,
    RESERVED   = 4,
    FRAG_RATE  = 5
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

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

// The first four bytes of TCP and UDP.
header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header icmp_echo_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
    bit<16> identifier;
}

header_union l4_t {
    ports_t     ports;
    icmp_echo_t echo;
}

struct headers_t {
    ethernet_t ethernet;
    ipv6_t     ipv6;
    ipv4_t     ipv4;
    l4_t       l4;
}

struct rule_t {
    bit<40> v6_prefix;   // the rule's IPv6 prefix, a /40
    bit<32> v4_prefix;   // the rule's IPv4 prefix, host bits zero
    bit<5>  suffix_len;  // IPv4 bits that go into the EA bits
    bit<4>  psid_len;
}

struct meta_t {
    rule_t  rule;
    bit<16> port;        // the port (or identifier) that picks the PSID
    bool    has_port;
    bool    upstream;
    bit<128> ce_address;
}

parser RelayParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.upstream = true;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_IPIP: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.flags[0:0], hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_TCP): parse_ports;
            (5, 0, 0, PROTO_UDP): parse_ports;
            (5, 0, 0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.l4.ports);
        transition accept;
    }
    state parse_icmp {
        transition select(pkt.lookahead<bit<8>>()) {
            0: parse_echo;
            8: parse_echo;
            default: accept;
        }
    }
    state parse_echo {
        pkt.extract(hdr.l4.echo);
        transition accept;
    }
}

// The PSID in a port: the psid_len bits after the first PSID_OFFSET bits.
bit<16> psid_of(in bit<16> port, in bit<4> psid_len) {
    if (psid_len == 0) {
        return 0;
    }
    return (port << PSID_OFFSET) >> (5w16 - (bit<5>) psid_len);
}

control DropCount(in drop_t why) {
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS) drops;
    apply {
        drops.count((bit<8>) why);
        drop_packet();
    }
}

control RelayControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DropCount() dropped;
    Meter<bit<1>>(2, PNA_MeterType_t.PACKETS) frag_meter;

    action rule(bit<40> v6_prefix, bit<32> v4_prefix, bit<5> suffix_len, bit<4> psid_len) {
        meta.rule.v6_prefix = v6_prefix;
        meta.rule.v4_prefix = v4_prefix;
        meta.rule.suffix_len = suffix_len;
        meta.rule.psid_len = psid_len;
    }
    // Downstream: the rule of the IPv4 destination.
    table v4_rules {
        key = { hdr.ipv4.dstAddr : lpm @name("destination"); }
        actions = { rule; @defaultonly NoAction; }
        default_action = NoAction();
        size = 1024;
    }
    // Upstream: the rule of the customer edge's IPv6 source.
    table v6_rules {
        key = { hdr.ipv6.srcAddr : lpm @name("source"); }
        actions = { rule; @defaultonly NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    action to_v6(bit<48> next_hop, bit<48> own, bit<128> br_address) {
        hdr.ethernet.dstAddr = next_hop;
        hdr.ethernet.srcAddr = own;
        hdr.ethernet.etherType = ETHERTYPE_IPV6;
        hdr.ipv6.setValid();
        hdr.ipv6.version = 6;
        hdr.ipv6.trafficClass = hdr.ipv4.tos;
        hdr.ipv6.flowLabel = 0;
        hdr.ipv6.payloadLen = hdr.ipv4.totalLen;
        hdr.ipv6.nextHdr = PROTO_IPIP;
        hdr.ipv6.hopLimit = 64;
        hdr.ipv6.srcAddr = br_address;
        hdr.ipv6.dstAddr = meta.ce_address;
        send_to_port(V6_PORT);
    }
    action to_v4(bit<48> next_hop, bit<48> own) {
        hdr.ethernet.dstAddr = next_hop;
        hdr.ethernet.srcAddr = own;
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
        hdr.ipv6.setInvalid();
        send_to_port(V4_PORT);
    }
    // The link out of each side: keyed by direction, so one table serves both.
    table next_hop {
        key = { meta.upstream : exact @name("upstream"); }
        actions = { to_v6; to_v4; NoAction; }
        default_action = NoAction();
        size = 2;
    }

    apply {
        if (!hdr.ipv4.isValid() || (meta.upstream && !hdr.ipv6.isValid())) {
            send_to_port(HOST_PORT);
            exit;
        }
        if (hdr.l4.ports.isValid()) {
            meta.port = meta.upstream ? hdr.l4.ports.srcPort : hdr.l4.ports.dstPort;
            meta.has_port = true;
        } else if (hdr.l4.echo.isValid()) {
            meta.port = hdr.l4.echo.identifier;
            meta.has_port = true;
        }

        if (meta.upstream) {
            if (!v6_rules.apply().hit) {
                dropped.apply(drop_t.NO_RULE);
                exit;
            }
        } else if (!v4_rules.apply().hit) {
            dropped.apply(drop_t.NO_RULE);
            exit;
        }

        if (!meta.has_port) {
            if (meta.rule.psid_len != 0) {
                // A fragment or a protocol without ports: the host decides.
                if (frag_meter.execute((bit<1>) meta.upstream) == PNA_MeterColor_t.RED) {
                    dropped.apply(drop_t.FRAG_RATE);
                } else {
                    send_to_port(HOST_PORT);
                }
                exit;
            }
        } else if (meta.rule.psid_len != 0 && meta.port[15:12] == 0) {
            // The well-known ports are in no port set.
            dropped.apply(drop_t.RESERVED);
            exit;
        }

        bit<16> psid = psid_of(meta.port, meta.rule.psid_len);
        bit<32> v4_address = meta.upstream ? hdr.ipv4.srcAddr : hdr.ipv4.dstAddr;
        bit<32> suffix = v4_address & ~(32w0xffffffff << meta.rule.suffix_len);
        bit<16> ea_bits = ((bit<16>) suffix << meta.rule.psid_len) | psid;
        // The customer edge's address: end-user prefix, a zero subnet id,
        // and the interface id of RFC 7597 (the address and the PSID).
        meta.ce_address = meta.rule.v6_prefix ++ ea_bits ++ 8w0
                              ++ 16w0 ++ v4_address ++ psid;

        if (meta.upstream) {
            if (hdr.ipv6.srcAddr != meta.ce_address
                    || (v4_address & (32w0xffffffff << meta.rule.suffix_len)) != meta.rule.v4_prefix) {
                dropped.apply(drop_t.SPOOFED);
                exit;
            }
        }
        if (hdr.ipv4.ttl <= 1) {
            dropped.apply(drop_t.TTL);
            exit;
        }
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        next_hop.apply();
    }
}

control RelayDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_sum;
    apply {
        ipv4_sum.clear();
        ipv4_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                       hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                       hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(RelayParser(), RelayControl(), RelayDeparser()) main;
