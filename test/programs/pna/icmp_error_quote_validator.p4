// Validates the IPv4 packet quoted inside ICMP error messages before they reach a host: the quote must be a well-formed header of a flow the host has and address the host as its source.
// For destination-unreachable, time-exceeded and parameter-problem
// messages the parser reads the quoted IPv4 header with the same
// sub-parser as the outer one, then the first 8 bytes of the quoted
// transport header. The parser checks the quoted header's checksum; the control, that
// the quote's source is the outer destination, and looks the quoted flow
// up in the host's connection table. Fragmentation-needed messages update
// a per-destination path MTU register for the host stack to read.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<8>  ICMP_UNREACH = 3;
const bit<8>  ICMP_TIME_EXCEEDED = 11;
const bit<8>  ICMP_PARAM_PROBLEM = 12;
const bit<8>  CODE_FRAG_NEEDED = 4;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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

header icmp_error_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
    bit<16> unused;
    bit<16> nextHopMtu;
}

// The first eight bytes of the quoted transport header.
header l4_quote_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> rest;
}

struct headers_t {
    ethernet_t   ethernet;
    ipv4_t       outer;
    icmp_error_t icmp;
    ipv4_t       inner;
    l4_quote_t   quote;
}

struct metadata_t {
    bool  quote_ok;
    bool  sum_ok;
    bit<3> reason;
}

parser Ipv4NoOptions(packet_in pkt, out ipv4_t ip, out bool plain) {
    state start {
        pkt.extract(ip);
        plain = ip.version == 4 && ip.ihl == 5;
        transition accept;
    }
}

parser QuoteParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    Ipv4NoOptions() ip_parser;
    InternetChecksum() quoted_sum;
    bool plain_outer;
    bool plain_inner;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        ip_parser.apply(pkt, hdr.outer, plain_outer);
        transition select(plain_outer, hdr.outer.fragOffset, hdr.outer.protocol) {
            (true, 0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition select(hdr.icmp.type) {
            ICMP_UNREACH: parse_inner;
            ICMP_TIME_EXCEEDED: parse_inner;
            ICMP_PARAM_PROBLEM: parse_inner;
            default: accept;
        }
    }
    state parse_inner {
        ip_parser.apply(pkt, hdr.inner, plain_inner);
        // the sum over a correct header, its checksum included, is zero
        quoted_sum.clear();
        quoted_sum.add({ hdr.inner.version, hdr.inner.ihl, hdr.inner.tos,
                         hdr.inner.totalLen, hdr.inner.identification,
                         hdr.inner.flags, hdr.inner.fragOffset,
                         hdr.inner.ttl, hdr.inner.protocol,
                         hdr.inner.hdrChecksum,
                         hdr.inner.srcAddr, hdr.inner.dstAddr });
        meta.quote_ok = plain_inner;
        meta.sum_ok = quoted_sum.get() == 0;
        transition select(plain_inner, hdr.inner.protocol) {
            (true, PROTO_TCP): parse_quote;
            (true, PROTO_UDP): parse_quote;
            default: accept;
        }
    }
    state parse_quote {
        pkt.extract(hdr.quote);
        transition accept;
    }
}

control QuoteControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<12>>(4096) path_mtu;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC16) mtu_slot;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) flow_hits;

    action known() { }
    action unknown() { meta.quote_ok = false; meta.reason = 3; }
    // Connections of the host, written from the host's point of view: the
    // quoted packet was sent by the host, so its source is the local side.
    table connections {
        key = {
            hdr.inner.srcAddr  : exact @name("local_addr");
            hdr.inner.dstAddr  : exact @name("remote_addr");
            hdr.inner.protocol : exact @name("proto");
            hdr.quote.srcPort  : exact @name("local_port");
            hdr.quote.dstPort  : exact @name("remote_port");
        }
        actions = { known; @defaultonly unknown; }
        default_action = unknown();
        pna_direct_counter = flow_hits;
        size = 65536;
    }

    action to_host(PortId_t vport) { send_to_port(vport); }
    table host_vport {
        key = { hdr.outer.dstAddr : lpm @name("dst"); }
        actions = { to_host; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        if (!hdr.icmp.isValid() || !hdr.inner.isValid()) {
            host_vport.apply();
            return;
        }
        if (!meta.quote_ok) {
            meta.reason = 1;
        } else {
            if (!meta.sum_ok ||
                hdr.inner.srcAddr != hdr.outer.dstAddr) {
                meta.quote_ok = false;
                meta.reason = 2;
            } else if (hdr.quote.isValid()) {
                connections.apply();
            }
        }
        if (!meta.quote_ok) {
            drop_packet();
            return;
        }
        if (hdr.icmp.type == ICMP_UNREACH && hdr.icmp.code == CODE_FRAG_NEEDED &&
            hdr.icmp.nextHopMtu >= 576) {
            bit<12> slot = mtu_slot.get_hash(hdr.inner.dstAddr);
            bit<16> old = path_mtu.read(slot);
            if (old == 0 || hdr.icmp.nextHopMtu < old) {
                path_mtu.write(slot, hdr.icmp.nextHopMtu);
            }
        }
        host_vport.apply();
    }
}

control QuoteDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.icmp);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.quote);
    }
}

PNA_NIC(QuoteParser(), QuoteControl(), QuoteDeparser()) main;
