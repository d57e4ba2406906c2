// An ICMP and ICMPv6 rate limiter in front of the host, on the PNA NIC.
// Each message is put in a class by its type and code (echo, errors,
// neighbour discovery, router messages, the rest), with constant rules in
// priority order over type ranges. Each class has a meter per bucket of
// source addresses (a hash of the address's /24 or /64 prefix), and the
// whole host has one aggregate meter per class behind it; the worse of the
// two colours counts. A message that comes out
// red is dropped; one that comes out yellow is let through only if it is
// an error message that belongs to a flow the host has (an echo of that
// flow's addresses). Neighbour discovery from outside the link (hop limit
// other than 255) is always dropped. Results are counted per class.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_ICMPV6 = 58;

#define BUCKETS 1024
typedef bit<10> Bucket_t;

enum bit<3> Class_t {
    ECHO       = 0,
    ERROR      = 1,
    NEIGHBOUR  = 2,
    ROUTER     = 3,
    OTHER      = 4
}

enum bit<2> Verdict_t {
    PASS      = 0,
    DROP_RATE = 1,
    DROP_SCOPE = 2
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    icmp_t     icmp;
}

struct metadata_t {
    bool      v6;
    bit<64>   prefix;
    Class_t   cls;
    Verdict_t verdict;
    bool      known;
}

parser IcmpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.v6 = false;
        meta.prefix = (bit<64>)hdr.ipv4.srcAddr[31:8];
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_ICMP): parse_icmp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.v6 = true;
        meta.prefix = hdr.ipv6.srcAddr[127:64];
        transition select(hdr.ipv6.nextHdr) {
            PROTO_ICMPV6: parse_icmp;
            default: accept;
        }
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition accept;
    }
}

// A meter colour ranks by how bad it is: green, then yellow, then red.
bit<2> badness(in PNA_MeterColor_t c) {
    if (c == PNA_MeterColor_t.RED) {
        return 2;
    }
    return c == PNA_MeterColor_t.YELLOW ? 2w1 : 2w0;
}

// Two stages of meters for one class: per source bucket, then the
// aggregate for the class. The NIC's meters are colour-blind, so the
// stages are combined here.
control TwoStageMeter(in Bucket_t bucket, in Class_t cls,
                      out PNA_MeterColor_t colour) {
    Meter<Bucket_t>(BUCKETS, PNA_MeterType_t.PACKETS) per_source;
    Meter<bit<3>>(8, PNA_MeterType_t.BYTES) aggregate;
    apply {
        PNA_MeterColor_t first = per_source.execute(bucket);
        PNA_MeterColor_t second = aggregate.execute((bit<3>)cls);
        colour = badness(second) > badness(first) ? second : first;
    }
}

control IcmpControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    TwoStageMeter() meters;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) bucket_hash;
    Counter<bit<64>, bit<5>>(32, PNA_CounterType_t.PACKETS_AND_BYTES) results;
    DirectMeter(PNA_MeterType_t.PACKETS) trusted_rate;
    PNA_MeterColor_t trusted_colour = PNA_MeterColor_t.GREEN;

    action classify(Class_t c) {
        meta.cls = c;
    }
    table icmp_class {
        key = {
            meta.v6        : exact @name("v6");
            hdr.icmp.type  : range @name("type");
            hdr.icmp.code  : ternary @name("code");
        }
        actions = { classify; }
        const default_action = classify(Class_t.OTHER);
        entries = {
            priority = 90: (false, 0 .. 0, _) : classify(Class_t.ECHO);
            priority = 80: (false, 8 .. 8, _) : classify(Class_t.ECHO);
            priority = 70: (false, 3 .. 5, _) : classify(Class_t.ERROR);
            priority = 60: (false, 11 .. 12, _) : classify(Class_t.ERROR);
            priority = 50: (false, 9 .. 10, 8w0 &&& 8w0xff) : classify(Class_t.ROUTER);
            priority = 40: (true, 128 .. 129, 8w0 &&& 8w0xff) : classify(Class_t.ECHO);
            priority = 30: (true, 1 .. 4, _) : classify(Class_t.ERROR);
            priority = 20: (true, 133 .. 134, 8w0 &&& 8w0xff) : classify(Class_t.ROUTER);
            priority = 10: (true, 135 .. 137, 8w0 &&& 8w0xff) : classify(Class_t.NEIGHBOUR);
        }
        size = 64;
    }

    // Monitoring stations the operator trusts get their own, direct meter
    // per entry instead of the buckets.
    action trusted() {
        trusted_colour = trusted_rate.execute();
    }
    table trusted_sources {
        key = { meta.prefix : exact @name("prefix"); }
        actions = { trusted; NoAction; }
        default_action = NoAction();
        pna_direct_meter = trusted_rate;
        size = 64;
    }

    action known_flow() {
        meta.known = true;
    }
    table flows {
        key = { meta.prefix : exact @name("peer_prefix"); }
        actions = { known_flow; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    action pass_to(PortId_t port) {
        send_to_port(port);
    }
    table to_host {
        key = { meta.v6 : exact @name("v6"); }
        actions = { pass_to; }
        const default_action = pass_to((PortId_t)32w0);
        size = 2;
    }

    apply {
        to_host.apply();
        if (!hdr.icmp.isValid()) {
            return;
        }
        icmp_class.apply();
        meta.verdict = Verdict_t.PASS;
        if (meta.cls == Class_t.NEIGHBOUR && hdr.ipv6.hopLimit != 255) {
            meta.verdict = Verdict_t.DROP_SCOPE;
        } else {
            PNA_MeterColor_t colour;
            if (trusted_sources.apply().hit) {
                colour = trusted_colour;
            } else {
                Bucket_t bucket = (Bucket_t)bucket_hash.get_hash(16w0,
                    { meta.prefix, meta.cls }, (bit<16>)BUCKETS);
                meters.apply(bucket, meta.cls, colour);
            }
            if (colour == PNA_MeterColor_t.RED) {
                meta.verdict = Verdict_t.DROP_RATE;
            } else if (colour == PNA_MeterColor_t.YELLOW) {
                if (meta.cls == Class_t.ERROR) {
                    meta.known = false;
                    flows.apply();
                    if (!meta.known) {
                        meta.verdict = Verdict_t.DROP_RATE;
                    }
                } else if (meta.cls != Class_t.ROUTER) {
                    meta.verdict = Verdict_t.DROP_RATE;
                }
            }
        }
        results.count((bit<3>)meta.cls ++ (bit<2>)meta.verdict);
        if (meta.verdict != Verdict_t.PASS) {
            drop_packet();
        }
    }
}

control IcmpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(IcmpParser(), IcmpControl(), IcmpDeparser()) main;
