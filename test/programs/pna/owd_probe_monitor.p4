// One-way delay monitoring of probe streams, on the PNA NIC of a
// measurement host whose clock is synchronised with the senders'. Each
// probe (UDP port 7777) carries its stream, class, sequence number and the
// sender's time in microseconds; the NIC takes the delay as its own time
// (its clock plus the offset the control plane keeps) less the sender's,
// as a signed value, so that a sender whose clock runs ahead shows as a
// negative delay and is counted apart. Delay and jitter (the change of the
// delay from the stream's previous probe) go into two logarithmic
// histograms, one control instantiated twice with its own scale, and
// sequence gaps into a loss counter per stream. A probe over the delay
// limit of its class is marked in its DSCP before it reaches the
// collector, so that the collector can find them without reading them all.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> PROBE_PORT = 7777;
const bit<16> PROBE_MAGIC = 0x4f57;

const PortId_t COLLECTOR_PORT = (PortId_t) 1;

const bit<32> STREAMS = 256;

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header probe_t {
    bit<16> magic;
    bit<8>  stream;
    bit<8>  class;
    bit<32> seqNo;
    bit<64> sentMicros;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    probe_t    probe;
}

struct metadata_t {
    int<32> delay;
    bit<32> jitter;
    bit<32> limit;
    bit<6>  mark;
    bool    over_limit;
}

parser ProbeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, pkt.lookahead<bit<16>>()) {
            (PROBE_PORT, PROBE_MAGIC): parse_probe;
            default: accept;
        }
    }
    state parse_probe {
        pkt.extract(hdr.probe);
        transition accept;
    }
}

// A histogram of powers of four: bucket 0 for negative values, then values
// (scaled down by 2^scale) below 16, 64, 256, ... The buckets' edges are
// ternary entries in order.
control Histogram(in int<32> value)(bit<5> scale) {
    Register<bit<32>, bit<3>>(8) counts;
    bit<3> bucket;

    action in_bucket(bit<3> b) {
        bucket = b;
    }
    table edges {
        key = {
            (bit<32>) (value >> scale) : ternary @name("scaled");
        }
        actions = { in_bucket; }
        const entries = {
            32w0x80000000 &&& 32w0x80000000 : in_bucket(0);
            32w0 &&& 32w0xfffffff0          : in_bucket(1);
            32w0 &&& 32w0xffffffc0          : in_bucket(2);
            32w0 &&& 32w0xffffff00          : in_bucket(3);
            32w0 &&& 32w0xfffffc00          : in_bucket(4);
            32w0 &&& 32w0xfffff000          : in_bucket(5);
            32w0 &&& 32w0xffffc000          : in_bucket(6);
        }
        const default_action = in_bucket(7);
    }
    apply {
        edges.apply();
        counts.write(bucket, counts.read(bucket) + 1);
    }
}

control ProbeControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<64>, bit<1>>(1) clock_offset;
    Register<bit<32>, bit<8>>(STREAMS) last_delay;
    Register<bit<32>, bit<8>>(STREAMS) next_seq;
    Register<bit<32>, bit<8>>(STREAMS) lost;
    Histogram(2) delay_histogram;
    Histogram(0) jitter_histogram;

    action limit(bit<32> micros, bit<6> dscp) {
        meta.limit = micros;
        meta.mark = dscp;
    }
    action no_limit() {
        meta.limit = 0xffffffff;
    }

    // Limits by class, optionally for one destination only.
    table sla {
        key = {
            hdr.probe.class  : optional @name("class");
            hdr.ipv4.dstAddr : optional @name("target");
        }
        actions = { limit; no_limit; }
        default_action = no_limit();
        size = 128;
    }

    apply {
        send_to_port(COLLECTOR_PORT);
        if (!hdr.probe.isValid()) {
            return;
        }
        bit<64> now = (bit<64>) istd.timestamp + clock_offset.read(0);
        meta.delay = (int<32>) (now - hdr.probe.sentMicros)[31:0];
        delay_histogram.apply(meta.delay);

        bit<32> previous = last_delay.read(hdr.probe.stream);
        last_delay.write(hdr.probe.stream, (bit<32>) meta.delay);
        int<32> prev = (int<32>) previous;
        meta.jitter = (bit<32>) (meta.delay < prev ? prev - meta.delay : meta.delay - prev);
        jitter_histogram.apply((int<32>) meta.jitter);

        bit<32> expected = next_seq.read(hdr.probe.stream);
        if (hdr.probe.seqNo > expected) {
            lost.write(hdr.probe.stream,
                       lost.read(hdr.probe.stream) + (hdr.probe.seqNo - expected));
        }
        if (hdr.probe.seqNo >= expected) {
            next_seq.write(hdr.probe.stream, hdr.probe.seqNo + 1);
        }

        sla.apply();
        if (meta.delay >= 0 && (bit<32>) meta.delay > meta.limit) {
            meta.over_limit = true;
            hdr.ipv4.dscp = meta.mark;
        }
    }
}

control ProbeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    apply {
        ipck.clear();
        ipck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                  hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                  hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                  hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ipck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.probe);
    }
}

PNA_NIC(ProbeParser(), ProbeControl(), ProbeDeparser()) main;
