// A/B line arbitration for a MoldUDP64 market-data feed on the PNA NIC.
// An exchange sends every feed twice, on two multicast groups (line A and
// line B) that take different paths; each MoldUDP64 packet carries the
// session, the sequence number of its first message and a message count.
// The NIC passes the first copy of each sequence range to the trading
// host's vport and the copy that comes second to a monitoring vport that
// measures the skew between the lines. It keeps the next expected sequence
// number per session in a register, and tags a packet that skips ahead (a
// gap: both lines lost the packets before it) so that the host asks the
// retransmission server at once. The feeds' UDP ports are a value set that
// the controller fills; heartbeats (count 0) refresh the session's clock
// and go to the monitor too, unless they reveal a gap.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> END_OF_SESSION = 0xffff;
const PortId_t MONITOR_PORT = (PortId_t) 32w61;

enum bit<8> Line {
    A = 0xa,
    B = 0xb
}

enum bit<2> Verdict {
    IN_ORDER = 0,
    GAP = 1,
    DUPLICATE = 2,
    NOT_FEED = 3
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header mold_t {
    bit<80> session;
    bit<64> sequence;
    bit<16> count;
}

// What the NIC tells the host, in front of the feed's own bytes.
header arbiter_tag_t {
    bit<8>  magic;
    Line    line;
    bit<2>  verdict;
    bit<6>  rsv;
    bit<8>  lostHigh;
    bit<32> lost;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    arbiter_tag_t tag;
    mold_t        mold;
}

struct session_t {
    bit<12> slot;
    Line    line;
    bit<64> expected;
}

struct metadata_t {
    session_t sess;
    Verdict   verdict;
    bit<64>   next_expected;
    PortId_t  host;
}

const bool mold_size_ok = static_assert(mold_t.minSizeInBytes() == 20, "MoldUDP64 downstream header is 20 bytes");

parser MoldParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) feed_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags[0:0], hdr.ipv4.fragOffset,
                          hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            feed_ports: parse_mold;
            default: accept;
        }
    }
    state parse_mold {
        pkt.extract(hdr.mold);
        transition accept;
    }
}

// The larger of two sequence numbers.
bit<64> larger(in bit<64> a, in bit<64> b) {
    return a > b ? a : b;
}

control MoldControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<64>, bit<12>>(4096) expected_seq;
    Register<bit<32>, bit<12>>(4096) last_heard;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) session_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) line_stats;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) verdict_stats;

    action feed(Line line, PortId_t host) {
        meta.sess.line = line;
        meta.host = host;
        line_stats.count();
    }
    action not_feed(Verdict why) {
        meta.verdict = why;
        line_stats.count();
    }
    table lines {
        key = {
            hdr.ipv4.dstAddr : exact @name("group");
            hdr.udp.dstPort  : exact @name("port");
            hdr.ipv4.srcAddr : lpm @name("exchange");
        }
        actions = { feed; not_feed; }
        default_action = not_feed(Verdict.NOT_FEED);
        pna_direct_counter = line_stats;
        size = 512;
    }

    action deliver() {
        send_to_port(meta.host);
        verdict_stats.count();
    }
    action tag_and_deliver(bit<8> magic) {
        hdr.tag.setValid();
        hdr.tag.magic = magic;
        hdr.tag.line = meta.sess.line;
        hdr.tag.verdict = (bit<2>) meta.verdict;
        hdr.tag.rsv = 0;
        bit<64> lost = hdr.mold.sequence - meta.sess.expected;
        hdr.tag.lostHigh = lost[39:32];
        hdr.tag.lost = lost[31:0];
        hdr.udp.length = hdr.udp.length + 8;
        hdr.ipv4.totalLen = hdr.ipv4.totalLen + 8;
        hdr.udp.checksum = 0;
        send_to_port(meta.host);
        verdict_stats.count();
    }
    action to_monitor() {
        send_to_port(MONITOR_PORT);
        verdict_stats.count();
    }
    table verdicts {
        key = {
            meta.verdict      : exact @name("verdict");
            meta.sess.line    : ternary @name("line");
        }
        actions = { deliver; tag_and_deliver; to_monitor; }
        const entries = {
            (Verdict.IN_ORDER, _)   : deliver();
            (Verdict.GAP, _)        : tag_and_deliver(0x4d);
            (Verdict.DUPLICATE, _)  : to_monitor();
        }
        default_action = to_monitor();
        pna_direct_counter = verdict_stats;
        size = 8;
    }

    apply {
        if (!hdr.mold.isValid()) {
            return;
        }
        meta.verdict = Verdict.IN_ORDER;
        lines.apply();
        if (meta.verdict == Verdict.NOT_FEED) {
            return;
        }

        meta.sess.slot = session_hash.get_hash({hdr.mold.session});
        meta.sess.expected = expected_seq.read(meta.sess.slot);
        last_heard.write(meta.sess.slot, ((bit<64>) istd.timestamp)[31:0]);

        bit<64> end = hdr.mold.sequence + (bit<64>) hdr.mold.count;
        if (hdr.mold.count == END_OF_SESSION) {
            // The end of the session: the next session starts again at 1.
            end = 1;
            expected_seq.write(meta.sess.slot, end);
        } else if (end <= meta.sess.expected && meta.sess.expected != 0) {
            meta.verdict = Verdict.DUPLICATE;
        } else {
            if (hdr.mold.sequence > meta.sess.expected && meta.sess.expected != 0) {
                meta.verdict = Verdict.GAP;
            }
            expected_seq.write(meta.sess.slot, larger(end, meta.sess.expected));
        }
        // A heartbeat carries no message: the host needs it only after a gap.
        if (hdr.mold.count == 0 && meta.verdict == Verdict.IN_ORDER) {
            meta.verdict = Verdict.DUPLICATE;
        }
        verdicts.apply();
    }
}

control MoldDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification,
                hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(MoldParser(), MoldControl(), MoldDeparser()) main;
