// A traffic feature extractor on the PNA NIC, for an anomaly detector on
// the host. For each of the NIC's ports the packet sizes are counted in a
// histogram of sixteen buckets (counters, one per port and bucket), and
// registers keep the port's running features: the packet count, the least
// and largest size, the sum of sizes and a smoothed inter-arrival time
// whose update is signed arithmetic. Every 1024th packet of a port carries
// the port's features to the host: a feature header is put after Ethernet
// (a local experimental EtherType, with the original one inside) and the
// packet goes to the host's analytics port, which strips the header again.
// A port's window then starts over.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_FEATURES = 0x88b5;

#define PORTS 16
typedef bit<4> PortIndex_t;
typedef bit<4> Bucket_t;
typedef bit<8> Cell_t;
const bit<32> WINDOW = 1024;
const bool WINDOW_IS_POWER_OF_TWO = static_assert((WINDOW & (WINDOW - 1)) == 0);

const PortId_t ANALYTICS_PORT = (PortId_t) 32w0;

enum bit<3> Size_t { RUNT = 0, SMALL = 1, MEDIUM = 2, LARGE = 3, JUMBO = 4 }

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

header features_t {
    bit<8>  port;
    bit<8>  version;
    bit<16> innerType;
    bit<32> packets;
    bit<16> minSize;
    bit<16> maxSize;
    bit<32> sumSize;
    int<32> gapEwma;
}

struct headers_t {
    ethernet_t ethernet;
    features_t features;
    vlan_t     vlan;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

struct metadata_t {
    bit<16>     size;
    PortIndex_t port;
    Bucket_t    bucket;
    Size_t      sizeClass;
}

parser HistParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        // Untagged frames without IP count as the smallest frame.
        meta.size = 64;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.size = hdr.ipv4.totalLen + 18;
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.size = hdr.ipv6.payloadLen + 58;
        transition accept;
    }
}

// The bucket of a size: sixteen ranges, finer where most packets are.
control Bucketer(in bit<16> size, out Bucket_t bucket, out Size_t cls) {
    action put(Bucket_t b) {
        bucket = b;
    }
    table buckets {
        key = { size : range @name("size"); }
        actions = { put; }
        const default_action = put(15);
        const entries = {
            0 .. 63       : put(0);
            64 .. 64      : put(1);
            65 .. 127     : put(2);
            128 .. 191    : put(3);
            192 .. 255    : put(4);
            256 .. 383    : put(5);
            384 .. 511    : put(6);
            512 .. 767    : put(7);
            768 .. 1023   : put(8);
            1024 .. 1279  : put(9);
            1280 .. 1499  : put(10);
            1500 .. 1518  : put(11);
            1519 .. 2047  : put(12);
            2048 .. 4095  : put(13);
            4096 .. 9215  : put(14);
        }
    }
    apply {
        buckets.apply();
        switch (bucket) {
            0: { cls = Size_t.RUNT; }
            1:
            2:
            3: { cls = Size_t.SMALL; }
            4:
            5:
            6:
            7:
            8: { cls = Size_t.MEDIUM; }
            9:
            10:
            11: { cls = Size_t.LARGE; }
            default: { cls = Size_t.JUMBO; }
        }
    }
}

// Moves a smoothed value an eighth of the way to a new sample; the
// difference may be negative.
int<32> ewma(in int<32> old, in int<32> sample) {
    return old + ((sample - old) >> 3);
}

control HistControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Bucketer() bucketer;
    Counter<bit<64>, Cell_t>(PORTS * 16, PNA_CounterType_t.PACKETS) histogram;
    Counter<bit<64>, bit<3>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) classes;
    Register<bit<32>, PortIndex_t>(PORTS) packets;
    // The NIC's cells start at zero, so the least size is kept as its
    // complement: zero then stands for "no packet yet".
    Register<bit<16>, PortIndex_t>(PORTS) min_size_inverted;
    Register<bit<16>, PortIndex_t>(PORTS) max_size;
    Register<bit<32>, PortIndex_t>(PORTS) sum_size;
    Register<bit<32>, PortIndex_t>(PORTS) last_seen;
    Register<int<32>, PortIndex_t>(PORTS) gap_ewma;

    action port_index(PortIndex_t index, PortId_t out_port) {
        meta.port = index;
        send_to_port(out_port);
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { port_index; }
        const default_action = port_index(15, ANALYTICS_PORT);
        size = PORTS;
    }

    action carry_features(in bit<32> n, in bit<16> lo, in bit<16> hi,
                          in bit<32> sum, in int<32> gap) {
        hdr.features.setValid();
        hdr.features.port = (bit<8>)meta.port;
        hdr.features.version = 1;
        hdr.features.innerType = hdr.ethernet.etherType;
        hdr.features.packets = n;
        hdr.features.minSize = lo;
        hdr.features.maxSize = hi;
        hdr.features.sumSize = sum;
        hdr.features.gapEwma = gap;
        hdr.ethernet.etherType = ETHERTYPE_FEATURES;
        send_to_port(ANALYTICS_PORT);
    }

    apply {
        ports.apply();
        bucketer.apply(meta.size, meta.bucket, meta.sizeClass);
        histogram.count(meta.port ++ meta.bucket);
        classes.count((bit<3>)meta.sizeClass);

        bit<32> now = (bit<32>)(bit<64>)istd.timestamp;
        bit<32> n = packets.read(meta.port) + 1;
        bit<16> lo = ~min_size_inverted.read(meta.port);
        bit<16> hi = max_size.read(meta.port);
        bit<32> sum = sum_size.read(meta.port) |+| (bit<32>)meta.size;
        int<32> gap = gap_ewma.read(meta.port);
        if (n > 1) {
            gap = ewma(gap, (int<32>)(now - last_seen.read(meta.port)));
        }
        lo = meta.size < lo ? meta.size : lo;
        hi = meta.size > hi ? meta.size : hi;
        last_seen.write(meta.port, now);

        if ((n & (WINDOW - 1)) == 0) {
            carry_features(n, lo, hi, sum, gap);
            // A new window: the smoothed gap carries over, the rest starts
            // again.
            n = 0;
            lo = 0xffff;
            hi = 0;
            sum = 0;
        }
        packets.write(meta.port, n);
        min_size_inverted.write(meta.port, ~lo);
        max_size.write(meta.port, hi);
        sum_size.write(meta.port, sum);
        gap_ewma.write(meta.port, gap);
    }
}

control HistDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.features);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(HistParser(), HistControl(), HistDeparser()) main;
