// A monitor of TCP receivers that stall: a receiver that advertises a zero
// window keeps its sender waiting. Each flow (both directions hashed to one
// slot, the smaller address first) keeps in a register the timestamp of its
// first zero-window segment; when the window opens again, the stall's
// length goes into a histogram of counters, and a stall longer than a
// threshold the controller sets copies the segment to the collector's
// mirror session. Window probes (one byte of data into a zero window) are
// counted apart.
#include <core.p4>
#include <pna.p4>

typedef bit<12> FlowSlot_t;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

enum bit<3> StallBucket_t {
    UNDER_1MS   = 0,
    UNDER_10MS  = 1,
    UNDER_100MS = 2,
    UNDER_1S    = 3,
    LONGER      = 4,
    PROBE       = 5
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgent;
}
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; tcp_t tcp; }
struct metadata_t {
    FlowSlot_t slot;
    bit<32>    stall;
    bit<16>    payload;
}

parser ZwParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (6, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control ZwControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) slot_hash;
    Register<bit<32>, FlowSlot_t>(4096) stalled_since;
    Register<bit<32>, bit<1>>(1) threshold;
    Counter<bit<64>, StallBucket_t>(8, PNA_CounterType_t.PACKETS) stalls;

    action bucket(StallBucket_t b) { stalls.count(b); }
    table histogram {
        key = { meta.stall : range @name("stall_ns"); }
        actions = { bucket; }
        const default_action = bucket(StallBucket_t.LONGER);
        const entries = {
            0 .. 999999           : bucket(StallBucket_t.UNDER_1MS);
            1000000 .. 9999999    : bucket(StallBucket_t.UNDER_10MS);
            10000000 .. 99999999  : bucket(StallBucket_t.UNDER_100MS);
            100000000 .. 999999999 : bucket(StallBucket_t.UNDER_1S);
        }
        size = 8;
    }

    apply {
        send_to_port((PortId_t)0);
        if (!hdr.tcp.isValid()) {
            return;
        }
        bit<32> a = hdr.ipv4.src;
        bit<32> b = hdr.ipv4.dst;
        bit<16> pa = hdr.tcp.srcPort;
        bit<16> pb = hdr.tcp.dstPort;
        if (a > b) {
            a = hdr.ipv4.dst;
            b = hdr.ipv4.src;
            pa = hdr.tcp.dstPort;
            pb = hdr.tcp.srcPort;
        }
        meta.slot = slot_hash.get_hash({ a, b, pa, pb })[11:0];
        meta.payload = hdr.ipv4.totalLen - ((bit<16>)hdr.ipv4.ihl << 2)
                       - ((bit<16>)hdr.tcp.dataOffset << 2);
        bit<32> now = (bit<32>)(TimestampUint_t)istd.timestamp;
        bit<32> since = stalled_since.read(meta.slot);
        if (hdr.tcp.window == 0) {
            if (since == 0) {
                stalled_since.write(meta.slot, now | 1);
            }
        } else if (since != 0) {
            meta.stall = now - since;
            stalled_since.write(meta.slot, 0);
            histogram.apply();
            if (meta.stall > threshold.read(0)) {
                mirror_packet((MirrorSlotId_t)0, (MirrorSessionId_t)9);
            }
        } else if (meta.payload == 1 && (hdr.tcp.flags & 0x10) != 0) {
            stalls.count(StallBucket_t.PROBE);
        }
    }
}

control ZwDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(ZwParser(), ZwControl(), ZwDeparser()) main;
