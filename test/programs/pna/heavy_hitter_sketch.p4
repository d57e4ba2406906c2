// A heavy-hitter detector on the PNA NIC. Each flow (IPv4 or IPv6, its
// addresses folded to 32 bits) is counted in a count-min sketch of three
// rows; each row is a copy of one control with its own hash algorithm and
// its own register cells, and a cell starts over when the time window it
// was last counted in has passed. The flow's estimate is the least of the
// three rows. A policy table, with constant rules in priority order on the
// protocol and port ranges, says whether and how a class of traffic is
// watched: in packets or in bytes, and with what threshold. A flow that
// crosses its threshold is mirrored once to the analyser, and every packet
// of a heavy flow after that is remarked to the scavenger class. Verdicts
// are counted; the policy rules carry a direct counter.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<6>  DSCP_SCAVENGER = 8;

#define SKETCH_WIDTH 1024
typedef bit<10> Cell_t;
// The window is about one second of the timestamp's microseconds.
const bit<8> WINDOW_SHIFT = 20;

const MirrorSlotId_t HH_SLOT = (MirrorSlotId_t) 1;
const MirrorSessionId_t ANALYSER_SESSION = (MirrorSessionId_t) 5;

enum bit<2> Verdict_t {
    UNWATCHED = 0,
    BELOW     = 1,
    CROSSED   = 2,
    HEAVY     = 3
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t  ethernet;
    vlan_t[2]   vlan;
    ipv4_t      ipv4;
    ipv6_t      ipv6;
    ports_t     ports;
}

struct flow_key_t {
    bit<32> src;
    bit<32> dst;
    bit<16> srcPort;
    bit<16> dstPort;
    bit<8>  protocol;
}

struct metadata_t {
    flow_key_t key;
    bit<16>    length;
    bit<16>    window;
    bit<32>    weight;
    bit<32>    threshold;
    bit<32>    estimate;
    Verdict_t  verdict;
}

// An IPv6 address in 32 bits: its four words exclusive-or'ed.
bit<32> fold128(in bit<128> a) {
    return a[127:96] ^ a[95:64] ^ a[63:32] ^ a[31:0];
}

bit<32> min2(in bit<32> a, in bit<32> b) {
    return a < b ? a : b;
}

// The L4 ports of TCP and UDP sit in the same place.
parser L4Parser(packet_in pkt, out ports_t ports, inout flow_key_t key) {
    state start {
        transition select(key.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(ports);
        key.srcPort = ports.srcPort;
        key.dstPort = ports.dstPort;
        transition accept;
    }
}

parser HhParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    L4Parser() l4;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.key.src = hdr.ipv4.srcAddr;
        meta.key.dst = hdr.ipv4.dstAddr;
        meta.length = hdr.ipv4.totalLen;
        meta.key.protocol = hdr.ipv4.protocol;
        transition select(hdr.ipv4.fragOffset) {
            0: parse_l4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.key.src = fold128(hdr.ipv6.srcAddr);
        meta.key.dst = fold128(hdr.ipv6.dstAddr);
        meta.key.protocol = hdr.ipv6.nextHdr;
        meta.length = hdr.ipv6.payloadLen + 40;
        transition parse_l4;
    }
    state parse_l4 {
        l4.apply(pkt, hdr.ports, meta.key);
        transition accept;
    }
}

// One row of the sketch: a hash picks the flow's cell, whose count starts
// over in a new window.
control SketchRow(in flow_key_t key, in bit<16> window, in bit<32> weight,
                  out bit<32> estimate)(PNA_HashAlgorithm_t algo) {
    Hash<bit<16>>(algo) cell_hash;
    Register<bit<32>, Cell_t>(SKETCH_WIDTH) counts;
    Register<bit<16>, Cell_t>(SKETCH_WIDTH) windows;

    apply {
        Cell_t cell = (Cell_t)cell_hash.get_hash(16w0, key, (bit<16>)SKETCH_WIDTH);
        bit<32> count = counts.read(cell);
        if (windows.read(cell) != window) {
            windows.write(cell, window);
            count = 0;
        }
        // Saturates rather than wraps back to a small count.
        count = count |+| weight;
        counts.write(cell, count);
        estimate = count;
    }
}

control HhControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    SketchRow(PNA_HashAlgorithm_t.CRC32) row0;
    SketchRow(PNA_HashAlgorithm_t.CRC16) row1;
    SketchRow(PNA_HashAlgorithm_t.CRC32_CUSTOM) row2;
    Counter<bit<64>, Verdict_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) policy_hits;

    // --- What is watched, and how --------------------------------------
    action watch_packets(bit<32> threshold) {
        policy_hits.count();
        meta.weight = 1;
        meta.threshold = threshold;
    }
    // Bytes are counted in units of 64 to keep the cells from saturating.
    action watch_bytes(bit<32> threshold) {
        policy_hits.count();
        meta.weight = (bit<32>)(meta.length >> 6) + 1;
        meta.threshold = threshold;
    }
    action exempt() {
        policy_hits.count();
    }
    table policy {
        key = {
            meta.key.protocol : ternary @name("proto");
            meta.key.dstPort  : range @name("dport");
            meta.key.dst      : ternary @name("dst");
        }
        actions = { watch_packets; watch_bytes; exempt; }
        const default_action = watch_packets(100000);
        pna_direct_counter = policy_hits;
        // The controller's own traffic and DNS are never watched; web and
        // storage traffic is watched in bytes. The controller may add more.
        entries = {
            priority = 60: (PROTO_TCP, 179 .. 179, _) : exempt();
            priority = 50: (PROTO_UDP, 53 .. 53, _) : exempt();
            priority = 40: (PROTO_TCP, 3260 .. 3260, 32w0x0a000000 &&& 32w0xff000000)
                         : watch_bytes(8000000);
            priority = 30: (PROTO_TCP, 80 .. 80, _) : watch_bytes(2000000);
            priority = 20: (PROTO_TCP, 443 .. 443, _) : watch_bytes(2000000);
            priority = 10: (PROTO_UDP, 1024 .. 65535, _) : watch_packets(50000);
        }
        size = 64;
    }

    // --- Forwarding ------------------------------------------------------
    action forward(PortId_t port) {
        send_to_port(port);
    }
    action to_host() {
        send_to_port((PortId_t)32w0);
    }
    table uplink {
        key = { istd.input_port : exact @name("port"); }
        actions = { forward; to_host; }
        const default_action = to_host();
        size = 64;
    }

    action remark() {
        hdr.ipv4.dscp = DSCP_SCAVENGER;
        hdr.ipv6.dscp = DSCP_SCAVENGER;
    }

    apply {
        uplink.apply();
        if (!hdr.ipv4.isValid() && !hdr.ipv6.isValid()) {
            return;
        }
        meta.window = (bit<16>)((bit<64>)istd.timestamp >> WINDOW_SHIFT);
        meta.verdict = Verdict_t.UNWATCHED;
        switch (policy.apply().action_run) {
            exempt: {
                verdicts.count(meta.verdict);
                return;
            }
            default: {}
        }
        bit<32> e0;
        bit<32> e1;
        bit<32> e2;
        row0.apply(meta.key, meta.window, meta.weight, e0);
        row1.apply(meta.key, meta.window, meta.weight, e1);
        row2.apply(meta.key, meta.window, meta.weight, e2);
        meta.estimate = min2(min2(e0, e1), e2);

        if (meta.estimate < meta.threshold) {
            meta.verdict = Verdict_t.BELOW;
        } else if (meta.estimate - meta.weight < meta.threshold) {
            // This packet took the flow over: the analyser sees it once.
            meta.verdict = Verdict_t.CROSSED;
            mirror_packet(HH_SLOT, ANALYSER_SESSION);
        } else {
            meta.verdict = Verdict_t.HEAVY;
            remark();
        }
        verdicts.count(meta.verdict);
    }
}

control HhDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // A remarked DSCP needs the header checksum made again; with no
        // IPv4 header the sum lands in a header that is not emitted.
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(HhParser(), HhControl(), HhDeparser()) main;
