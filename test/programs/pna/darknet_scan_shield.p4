// A scan shield on the edge NIC of a hosting provider's rack, for its
// abuse team. The provider keeps some address blocks dark: no host lives
// there, so whatever arrives for them comes from scanners. Each packet for
// a dark prefix goes to that prefix's capture vport, and its source is
// marked in an ageing Bloom filter: two hashed arrays of cells that hold
// the scan epoch in which the source last hit the dark space. The control
// plane advances the epoch in a register every few minutes (skipping 0,
// which means "never"), so a source stays marked for a few epochs after
// its last dark packet and nothing has to clear the arrays. A marked
// source keeps its established connections, but its new TCP connections,
// its UDP to the well-known and the reflection-prone ports and its pings
// go to the scrubber vport; one in 256 of those, drawn at random, goes to the CPU
// instead, for the abuse reports. Research scanners that asked to be
// exempt, and the provider's own monitoring, are never marked. IPv4
// addresses are handled as IPv4-mapped IPv6 ones, so one filter and one
// set of tables serve both families.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ICMP     = 1;
const bit<8>  PROTO_TCP      = 6;
const bit<8>  PROTO_UDP      = 17;
const bit<8>  PROTO_ICMPV6   = 58;
const bit<8>  TCP_SYN        = 0x02;
const bit<8>  TCP_ACK        = 0x10;
const bit<8>  HOLD_EPOCHS    = 4;
const PortId_t HOST_VPORT     = (PortId_t) 32w0x100;
const PortId_t SCRUBBER_VPORT = (PortId_t) 32w0x180;
const PortId_t CPU_PORT       = (PortId_t) 32w0xfffffffd;

typedef bit<14> BloomCell_t;
#define BLOOM_CELLS 16384

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4> ihl;  bit<8> diffserv;  bit<16> totalLen;
    bit<16> identification;  bit<3> flags;  bit<13> fragOffset;
    bit<8>  ttl;  bit<8> protocol;  bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}
header ipv6_t {
    bit<4>   version;  bit<8> trafficClass;  bit<20> flowLabel;
    bit<16>  payloadLen;  bit<8> nextHdr;  bit<8> hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}
// The ports of TCP and UDP, or the type and code of ICMP.
header l4_head_t { bit<16> srcPort; bit<16> dstPort; }
header tcp_rest_t {
    bit<32> seqNo;  bit<32> ackNo;
    bit<4>  dataOffset;  bit<4> res;  bit<8> flags;  bit<16> window;
    bit<16> checksum;  bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    l4_head_t  l4;
    tcp_rest_t tcp;
}

struct metadata_t {
    bit<128> src;
    bit<128> dst;
    bit<8>   proto;
    bit<16>  dport;    // for ICMP, its type and code
}

// ::ffff:a.b.c.d
bit<128> v4_mapped(in bit<32> addr) { return 80w0 ++ 16w0xffff ++ addr; }

parser ShieldParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        meta.proto = hdr.ipv4.protocol;
        // Options and later fragments leave the ports unread.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset) {
            (5, 0): parse_l4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.proto = hdr.ipv6.nextHdr;
        transition parse_l4;
    }
    state parse_l4 {
        transition select(meta.proto) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            PROTO_ICMP: parse_icmp;
            PROTO_ICMPV6: parse_icmp;
            default: accept;
        }
    }
    state parse_udp { pkt.extract(hdr.l4); meta.dport = hdr.l4.dstPort; transition accept; }
    state parse_icmp { pkt.extract(hdr.l4); meta.dport = hdr.l4.srcPort; transition accept; }
    state parse_tcp {
        pkt.extract(hdr.l4);
        pkt.extract(hdr.tcp);
        meta.dport = hdr.l4.dstPort;
        transition accept;
    }
}

// A Bloom filter whose cells hold the epoch they were last set in: it
// either marks a key in this epoch or says whether the key was marked in
// the last few ones.
control AgeingBloom(in bit<128> key, in bit<8> epoch, in bool mark, out bool marked) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) h0;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) h1;
    Register<bit<8>, BloomCell_t>(BLOOM_CELLS) cells0;
    Register<bit<8>, BloomCell_t>(BLOOM_CELLS) cells1;
    apply {
        BloomCell_t c0 = h0.get_hash(key)[13:0];
        bit<16> spread = h1.get_hash(16w0, key, 16w16384);
        BloomCell_t c1 = spread[13:0];
        marked = false;
        if (mark) {
            cells0.write(c0, epoch);
            cells1.write(c1, epoch);
        } else {
            bit<8> e0 = cells0.read(c0);
            bit<8> e1 = cells1.read(c1);
            marked = e0 != 0 && e1 != 0 &&
                     epoch - e0 < HOLD_EPOCHS && epoch - e1 < HOLD_EPOCHS;
        }
    }
}

control ShieldControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) dark_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) exempt_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) policy_hits;
    Register<bit<8>, bit<1>>(1) scan_epoch;
    Random<bit<8>>(0, 255) sampler;
    AgeingBloom() scanners;

    action to_port(PortId_t port) { send_to_port(port); }
    action to_host() { send_to_port(HOST_VPORT); }
    table exemptions {
        key = {
            meta.src:           ternary  @name("src");
            hdr.ipv6.isValid(): optional @name("is_v6");
        }
        actions = { NoAction; }
        const default_action = NoAction();
        pna_direct_counter = exempt_hits;
        size = 256;
    }

    // Each dark prefix has the capture vport of its telescope sensor.
    table dark_prefixes {
        key = { meta.dst: lpm @name("dst"); }
        actions = { to_port; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = dark_hits;
        size = 512;
    }
    table delivery {
        key = { meta.dst: lpm @name("dst"); }
        actions = { to_port; to_host; }
        const default_action = to_host();
        size = 4096;
    }

    // What a marked source may no longer open.
    action divert() { policy_hits.count(); }
    action allow() { policy_hits.count(); }
    table marked_policy {
        key = {
            meta.proto:      exact   @name("proto");
            meta.dport:      range   @name("dport");
            hdr.tcp.flags:   ternary @name("tcp_flags");
        }
        actions = { divert; allow; }
        const default_action = allow();
        pna_direct_counter = policy_hits;
        const entries = {
            (PROTO_TCP, 0 .. 65535, TCP_SYN &&& (TCP_SYN | TCP_ACK)) : divert();
            (PROTO_UDP, 0 .. 1023, _)                                 : divert();
            (PROTO_UDP, 1900 .. 1900, _)                              : divert();   // SSDP
            (PROTO_UDP, 11211 .. 11211, _)                            : divert();   // memcached
            (PROTO_ICMP, 0x0800 .. 0x08ff, _)                         : divert();   // echo request
            (PROTO_ICMPV6, 0x8000 .. 0x80ff, _)                       : divert();   // echo request
        }
    }

    apply {
        if (hdr.ipv4.isValid()) {
            meta.src = v4_mapped(hdr.ipv4.srcAddr);
            meta.dst = v4_mapped(hdr.ipv4.dstAddr);
        } else if (hdr.ipv6.isValid()) {
            meta.src = hdr.ipv6.srcAddr;
            meta.dst = hdr.ipv6.dstAddr;
        } else {
            to_host();
            exit;
        }
        bool exempt = exemptions.apply().hit;
        bool dark = dark_prefixes.apply().hit;
        bool marked;
        scanners.apply(meta.src, scan_epoch.read(0), dark && !exempt, marked);
        if (dark) {
            exit;   // already on its way to the capture vport
        }
        delivery.apply();
        if (marked && !exempt && hdr.l4.isValid()) {
            switch (marked_policy.apply().action_run) {
                divert: {
                    if (sampler.read() == 0) {
                        send_to_port(CPU_PORT);
                    } else {
                        send_to_port(SCRUBBER_VPORT);
                    }
                }
                allow: { }
            }
        }
    }
}

control ShieldDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.l4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(ShieldParser(), ShieldControl(), ShieldDeparser()) main;
