// Passive round-trip-time measurement of TCP flows from their timestamp
// options. A sub-parser walks the TCP options into a stack of option
// unions, reading the timestamps option ahead of taking it. A segment of a monitored flow stores, in a register
// cell found by hashing its four-tuple and its TSval, the time it passed;
// a segment the other way that echoes that value (its TSecr, hashed with
// the reversed four-tuple, finds the same cell) gives one RTT sample. The
// samples are counted in a histogram of ranges, and a sample above the
// flow class's threshold copies the segment to the collector. A cell is
// cleared once it has given its sample, so a retransmitted echo gives
// none.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;

const bit<8> TCPOPT_EOL = 0;
const bit<8> TCPOPT_NOP = 1;
const bit<8> TCPOPT_TS  = 8;

#define SAMPLE_CELLS 65536
typedef bit<16> Cell_t;

const MirrorSlotId_t SLOW_SLOT = (MirrorSlotId_t) 3;
const MirrorSessionId_t COLLECTOR = (MirrorSessionId_t) 9;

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

header tcp_ts_t {
    bit<8>  kind;
    bit<8>  len;
    bit<32> tsval;
    bit<32> tsecr;
}

header opt_byte_t {
    bit<8> kind;
}

header opt_var_t {
    bit<8>      kind;
    bit<8>      len;
    varbit<304> data;
}

header_union tcp_option_t {
    opt_byte_t single;
    tcp_ts_t   ts;
    opt_var_t  var;
}

#define MAX_TCP_OPTIONS 8

struct headers_t {
    ethernet_t                   ethernet;
    ipv4_t                       ipv4;
    tcp_t                        tcp;
    tcp_option_t[MAX_TCP_OPTIONS] opts;
}

struct metadata_t {
    bool    hasTs;
    bit<32> tsval;
    bit<32> tsecr;
    bit<32> rtt;
    bit<8>  flowClass;
    bit<8>  bucket;
}

// The options of a segment, kept whole so that the segment leaves as it
// came; the timestamps, if there are any, are read on the way.
parser TcpOptions(packet_in pkt, inout tcp_option_t[MAX_TCP_OPTIONS] opts,
                  inout metadata_t meta, in bit<8> optBytes) {
    bit<8> left = optBytes;

    state start {
        transition next;
    }
    state next {
        transition select(left, pkt.lookahead<bit<8>>()) {
            (0, _): accept;
            // The end of the list and its padding stay in the payload.
            (_, TCPOPT_EOL): accept;
            (_, TCPOPT_NOP): nop;
            (_, TCPOPT_TS): timestamps;
            default: other;
        }
    }
    state nop {
        pkt.extract(opts.next.single);
        left = left - 1;
        transition next;
    }
    state timestamps {
        tcp_ts_t ts = pkt.lookahead<tcp_ts_t>();
        verify(ts.len == 10 && left >= 10, error.HeaderTooShort);
        meta.hasTs = true;
        meta.tsval = ts.tsval;
        meta.tsecr = ts.tsecr;
        pkt.extract(opts.next.ts);
        left = left - 10;
        transition next;
    }
    state other {
        bit<8> len = pkt.lookahead<bit<16>>()[7:0];
        verify(len >= 2 && len <= left, error.HeaderTooShort);
        pkt.extract(opts.next.var, (bit<32>)(len - 2) << 3);
        left = left - len;
        transition next;
    }
}

parser RttParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    TcpOptions() options;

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
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.HeaderTooShort);
        transition select(hdr.tcp.dataOffset) {
            5: accept;
            default: parse_options;
        }
    }
    state parse_options {
        options.apply(pkt, hdr.opts, meta, ((bit<8>)hdr.tcp.dataOffset - 5) * 4);
        transition accept;
    }
}

control RttControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<Cell_t>(PNA_HashAlgorithm_t.CRC32) cell_hash;
    Register<bit<32>, Cell_t>(SAMPLE_CELLS) sent_at;
    Counter<bit<64>, bit<8>>(16, PNA_CounterType_t.PACKETS) histogram;
    bit<32> threshold = 0;

    action monitor(bit<8> flowClass, bit<32> slowUs) {
        meta.flowClass = flowClass;
        threshold = slowUs;
    }
    table monitored {
        key = {
            hdr.ipv4.srcAddr : ternary @name("src");
            hdr.ipv4.dstAddr : ternary @name("dst");
            hdr.tcp.dstPort  : range @name("dport");
        }
        actions = { monitor; NoAction; }
        const default_action = NoAction();
        size = 512;
    }

    action bucket(bit<8> b) {
        meta.bucket = b;
    }
    // Microsecond buckets, roughly doubling.
    table buckets {
        key = { meta.rtt : range @name("rtt"); }
        actions = { bucket; }
        const default_action = bucket(15);
        const entries = {
            0 .. 99             : bucket(0);
            100 .. 249          : bucket(1);
            250 .. 499          : bucket(2);
            500 .. 999          : bucket(3);
            1000 .. 1999        : bucket(4);
            2000 .. 3999        : bucket(5);
            4000 .. 7999        : bucket(6);
            8000 .. 15999       : bucket(7);
            16000 .. 31999      : bucket(8);
            32000 .. 63999      : bucket(9);
            64000 .. 127999     : bucket(10);
            128000 .. 255999    : bucket(11);
            256000 .. 511999    : bucket(12);
            512000 .. 1023999   : bucket(13);
            1024000 .. 2047999  : bucket(14);
        }
        size = 16;
    }

    apply {
        send_to_port(istd.input_port);
        if (!meta.hasTs) {
            return;
        }
        if (!monitored.apply().hit) {
            return;
        }
        bit<32> now = ((bit<64>)istd.timestamp)[31:0];

        // The echo first: it answers a segment of the other direction.
        if (meta.tsecr != 0) {
            Cell_t echo = cell_hash.get_hash({hdr.ipv4.dstAddr, hdr.ipv4.srcAddr,
                                              hdr.tcp.dstPort, hdr.tcp.srcPort,
                                              meta.tsecr});
            bit<32> then = sent_at.read(echo);
            // Time wraps: the difference is read as signed.
            int<32> elapsed = (int<32>)(now - then);
            if (then != 0 && elapsed >= 0) {
                sent_at.write(echo, 0);
                meta.rtt = (bit<32>)elapsed;
                buckets.apply();
                histogram.count(meta.bucket);
                if (meta.rtt > threshold) {
                    mirror_packet(SLOW_SLOT, COLLECTOR);
                }
            }
        }
        Cell_t mine = cell_hash.get_hash({hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                          hdr.tcp.srcPort, hdr.tcp.dstPort,
                                          meta.tsval});
        // Zero marks an empty cell.
        sent_at.write(mine, now == 0 ? 32w1 : now);
    }
}

control RttDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.opts);
    }
}

PNA_NIC(RttParser(), RttControl(), RttDeparser()) main;
