// Channel accounting for an IPTV head-end's NIC. Multicast streams of IPv4
// and IPv6 (held in one header union) are mapped to a channel number by
// their group address; each channel's packets and bytes are counted, and
// the MPEG-TS packets inside the RTP payload are checked for a
// discontinuity: the first TS packet's continuity counter must follow the
// one seen last on the channel (a register), else the channel's error
// counter grows. A channel the operator marks as premium is only sent to
// the vports of subscribers that a table allows.
#include <core.p4>
#include <pna.p4>

typedef bit<10> Channel_t;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86DD;
const bit<8>  TS_SYNC = 0x47;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header ipv6_t {
    bit<4> version; bit<8> tc; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit; bit<128> src; bit<128> dst;
}
header_union ip_t { ipv4_t v4; ipv6_t v6; }
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header rtp_t {
    bit<2> version; bit<1> padding; bit<1> extension; bit<4> csrcCount;
    bit<1> marker; bit<7> payloadType; bit<16> sequence; bit<32> timestamp; bit<32> ssrc;
}
header ts_t {
    bit<8> sync; bit<1> tei; bit<1> pusi; bit<1> priority; bit<13> pid;
    bit<2> scrambling; bit<2> adaptation; bit<4> continuity;
}
struct headers_t { ethernet_t ethernet; ip_t ip; udp_t udp; rtp_t rtp; ts_t ts; }
struct metadata_t {
    Channel_t channel;
    bool      premium;
    bit<128>  group;
}

parser TvParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        pkt.extract(hdr.ip.v4);
        meta.group = (bit<128>)hdr.ip.v4.dst;
        transition select(hdr.ip.v4.dst[31:28], hdr.ip.v4.protocol) {
            (0xE, 17): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.group = hdr.ip.v6.dst;
        transition select(hdr.ip.v6.dst[127:120], hdr.ip.v6.nextHdr) {
            (0xFF, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(pkt.lookahead<bit<2>>()) {
            2: parse_rtp;
            default: accept;
        }
    }
    state parse_rtp {
        pkt.extract(hdr.rtp);
        transition select(hdr.rtp.csrcCount, hdr.rtp.extension, pkt.lookahead<bit<8>>()) {
            (0, 0, TS_SYNC): parse_ts;
            default: accept;
        }
    }
    state parse_ts {
        pkt.extract(hdr.ts);
        transition accept;
    }
}

control TvControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, Channel_t>(1024, PNA_CounterType_t.PACKETS_AND_BYTES) channel_traffic;
    Counter<bit<32>, Channel_t>(1024, PNA_CounterType_t.PACKETS) cc_errors;
    // The top bit tells a channel seen already; the low bits, its counter.
    Register<bit<5>, Channel_t>(1024) last_cc;

    action channel(Channel_t ch, bit<1> premium) {
        meta.channel = ch;
        meta.premium = premium == 1;
    }
    table channels {
        key = { meta.group : exact @name("group"); }
        actions = { channel; NoAction; }
        const default_action = NoAction();
        size = 1024;
    }

    action allow(PortId_t vport) { send_to_port(vport); }
    action deny() { drop_packet(); }
    table entitlements {
        key = {
            meta.channel    : exact @name("channel");
            istd.input_port : optional @name("in_port");
        }
        actions = { allow; deny; }
        const default_action = deny();
        size = 8192;
    }

    apply {
        send_to_port((PortId_t)0);
        if (!hdr.udp.isValid() || !channels.apply().hit) {
            return;
        }
        channel_traffic.count(meta.channel);
        if (hdr.ts.isValid() && hdr.ts.pid != 0x1FFF) {
            bit<5> last = last_cc.read(meta.channel);
            bit<4> expected = last[3:0] + 1;
            // A TS packet without payload does not step the counter.
            if (hdr.ts.adaptation == 0b10) {
                expected = last[3:0];
            }
            if (last[4:4] == 1 && hdr.ts.continuity != expected) {
                cc_errors.count(meta.channel);
            }
            last_cc.write(meta.channel, 1w1 ++ hdr.ts.continuity);
        }
        if (meta.premium) {
            entitlements.apply();
        }
    }
}

control TvDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(TvParser(), TvControl(), TvDeparser()) main;
