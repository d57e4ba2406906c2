// A stateful firewall on v1model. A sub-parser reads IPv4 with its
// options (of the length the header gives) and the TCP or UDP ports. An
// access list, keyed on prefixes cut out of the addresses, decides on new
// connections; the connection tracker, a control of its own, remembers
// outbound TCP connections in a two-hash bloom filter of registers so that
// their replies pass. The verdict, an enum, selects what happens next;
// rejected TCP connections are answered by sending the SYN back as a reset.
#include <core.p4>
#include <v1model.p4>

const bit<8> PROTO_TCP = 6;
const bit<8> PROTO_UDP = 17;
const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;
const bit<8> TCP_ACK = 0x10;
#define BLOOM_SIZE 4096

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

header ipv4_options_t {
    varbit<320> options;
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

struct headers {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    ipv4_options_t ipv4_options;
    tcp_t          tcp;
    udp_t          udp;
}

enum Verdict { UNDECIDED, ALLOW, DENY, REJECT, TRACK }

struct l4_t {
    bit<16> sport;
    bit<16> dport;
}

struct metadata {
    l4_t    l4;
    Verdict verdict;
    bool    outbound;
    bool    established;
    bit<12> bloom0;
    bit<12> bloom1;
}

struct deny_report_t {
    bit<32> src;
    bit<32> dst;
    bit<8>  proto;
    bit<16> dport;
}

parser Ipv4Parser(packet_in packet, out ipv4_t ipv4, out ipv4_options_t ipv4_options,
                  out tcp_t tcp, out udp_t udp, inout l4_t l4) {
    state start {
        packet.extract(ipv4);
        verify(ipv4.ihl >= 5, error.HeaderTooShort);
        transition select(ipv4.ihl) {
            5: dispatch;
            default: parse_options;
        }
    }
    state parse_options {
        packet.extract(ipv4_options, (bit<32>) (ipv4.ihl - 5) * 32);
        transition dispatch;
    }
    state dispatch {
        transition select(ipv4.fragOffset, ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        packet.extract(tcp);
        l4.sport = tcp.srcPort;
        l4.dport = tcp.dstPort;
        transition accept;
    }
    state parse_udp {
        packet.extract(udp);
        l4.sport = udp.srcPort;
        l4.dport = udp.dstPort;
        transition accept;
    }
}

parser FirewallParser(packet_in packet, out headers hdr, inout metadata meta,
                      inout standard_metadata_t standard_metadata) {
    Ipv4Parser() ipv4_parser;

    state start {
        packet.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        ipv4_parser.apply(packet, hdr.ipv4, hdr.ipv4_options, hdr.tcp, hdr.udp, meta.l4);
        transition accept;
    }
}

control FirewallVerifyChecksum(inout headers hdr, inout metadata meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid() && !hdr.ipv4_options.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
              hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
              hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr },
            hdr.ipv4.hdrChecksum, HashAlgorithm.csum16);
    }
}

// Remembers outbound connections; a reply is established when both bloom
// cells of its reversed five-tuple are set.
control ConnTracker(in headers hdr, inout metadata meta) {
    register<bit<1>>(BLOOM_SIZE) bloom0;
    register<bit<1>>(BLOOM_SIZE) bloom1;

    apply {
        if (meta.outbound) {
            hash(meta.bloom0, HashAlgorithm.crc16, 12w0,
                 { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, meta.l4.sport, meta.l4.dport },
                 13w4096);
            hash(meta.bloom1, HashAlgorithm.crc32, 12w0,
                 { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, meta.l4.sport, meta.l4.dport },
                 13w4096);
            if ((hdr.tcp.flags & TCP_SYN) != 0) {
                bloom0.write((bit<32>) meta.bloom0, 1);
                bloom1.write((bit<32>) meta.bloom1, 1);
            }
        } else {
            hash(meta.bloom0, HashAlgorithm.crc16, 12w0,
                 { hdr.ipv4.dstAddr, hdr.ipv4.srcAddr, meta.l4.dport, meta.l4.sport },
                 13w4096);
            hash(meta.bloom1, HashAlgorithm.crc32, 12w0,
                 { hdr.ipv4.dstAddr, hdr.ipv4.srcAddr, meta.l4.dport, meta.l4.sport },
                 13w4096);
            bit<1> seen0;
            bit<1> seen1;
            bloom0.read(seen0, (bit<32>) meta.bloom0);
            bloom1.read(seen1, (bit<32>) meta.bloom1);
            meta.established = seen0 == 1 && seen1 == 1;
        }
    }
}

control FirewallIngress(inout headers hdr, inout metadata meta,
                        inout standard_metadata_t standard_metadata) {
    direct_counter(CounterType.packets) acl_hits;
    counter(5, CounterType.packets) verdicts;
    ConnTracker() tracker;

    action set_direction(bool outbound) {
        meta.outbound = outbound;
    }
    table direction {
        key = { standard_metadata.ingress_port : exact; }
        actions = { set_direction; }
        default_action = set_direction(false);
        size = 512;
    }

    action allow() {
        acl_hits.count();
        meta.verdict = Verdict.ALLOW;
    }
    action deny() {
        acl_hits.count();
        meta.verdict = Verdict.DENY;
    }
    action reject() {
        acl_hits.count();
        meta.verdict = Verdict.REJECT;
    }
    action track() {
        acl_hits.count();
        meta.verdict = Verdict.TRACK;
    }
    table acl {
        key = {
            hdr.ipv4.srcAddr & 0xffffff00 : ternary @name("src_net");
            hdr.ipv4.dstAddr & 0xffffff00 : ternary @name("dst_net");
            hdr.ipv4.protocol             : ternary;
            meta.l4.dport                 : range;
            meta.outbound                 : exact;
        }
        actions = { allow; deny; reject; track; }
        default_action = deny();
        counters = acl_hits;
        entries = {
            (_, _, PROTO_UDP, 53 .. 53, true) : allow();
            (_, _, PROTO_TCP, 0 .. 65535, true) : track();
            (_, _, PROTO_TCP, 22 .. 22, false) : reject();
            (0x0a000000 &&& 0xff000000, _, _, _, false) : allow();
        }
        size = 1024;
    }

    action forward(bit<9> port) {
        standard_metadata.egress_spec = port;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    table route {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { forward; NoAction; }
        default_action = NoAction();
        size = 4096;
    }

    action send_reset() {
        // Back to the sender: swap the addresses and ports.
        bit<32> addr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = addr;
        bit<16> port = hdr.tcp.srcPort;
        hdr.tcp.srcPort = hdr.tcp.dstPort;
        hdr.tcp.dstPort = port;
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        hdr.tcp.ackNo = hdr.tcp.seqNo + 1;
        hdr.tcp.seqNo = 0;
        hdr.tcp.flags = TCP_RST | TCP_ACK;
        hdr.ipv4_options.setInvalid();
        hdr.ipv4.ihl = 5;
        hdr.ipv4.totalLen = 40;
        standard_metadata.egress_spec = standard_metadata.ingress_port;
        truncate(54);
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            mark_to_drop(standard_metadata);
            return;
        }
        direction.apply();
        meta.verdict = Verdict.UNDECIDED;
        if (!meta.outbound) {
            tracker.apply(hdr, meta);
        }
        if (meta.established) {
            meta.verdict = Verdict.ALLOW;
        } else {
            acl.apply();
        }
        switch (meta.verdict) {
            Verdict.TRACK: {
                tracker.apply(hdr, meta);
                verdicts.count(4);
            }
            Verdict.ALLOW: {
                verdicts.count(1);
            }
            Verdict.REJECT: {
                verdicts.count(3);
                if (hdr.tcp.isValid()) {
                    send_reset();
                    return;
                }
                mark_to_drop(standard_metadata);
                return;
            }
            Verdict.DENY:
            Verdict.UNDECIDED: {
                verdicts.count(2);
                digest<deny_report_t>(2, { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                           hdr.ipv4.protocol, meta.l4.dport });
                mark_to_drop(standard_metadata);
                return;
            }
        }
        if (hdr.ipv4.ttl > 1) {
            route.apply();
        } else {
            mark_to_drop(standard_metadata);
        }
    }
}

control FirewallEgress(inout headers hdr, inout metadata meta,
                       inout standard_metadata_t standard_metadata) {
    apply { }
}

control FirewallComputeChecksum(inout headers hdr, inout metadata meta) {
    apply {
        update_checksum(hdr.ipv4.isValid() && !hdr.ipv4_options.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
              hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
              hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr },
            hdr.ipv4.hdrChecksum, HashAlgorithm.csum16);
        update_checksum_with_payload(hdr.tcp.isValid(),
            { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, 8w0, hdr.ipv4.protocol,
              hdr.ipv4.totalLen - ((bit<16>) hdr.ipv4.ihl << 2),
              hdr.tcp.srcPort, hdr.tcp.dstPort, hdr.tcp.seqNo, hdr.tcp.ackNo,
              hdr.tcp.dataOffset, hdr.tcp.res, hdr.tcp.flags, hdr.tcp.window,
              hdr.tcp.urgentPtr },
            hdr.tcp.checksum, HashAlgorithm.csum16);
    }
}

control FirewallDeparser(packet_out packet, in headers hdr) {
    apply {
        packet.emit(hdr.ethernet);
        packet.emit(hdr.ipv4);
        packet.emit(hdr.ipv4_options);
        packet.emit(hdr.tcp);
        packet.emit(hdr.udp);
    }
}

V1Switch(FirewallParser(), FirewallVerifyChecksum(), FirewallIngress(), FirewallEgress(),
         FirewallComputeChecksum(), FirewallDeparser()) main;
