// An RTP media-stream classifier on the PNA NIC. UDP packets in the media
// port range are taken for RTP (even ports) or RTCP (odd ports) when their
// version is 2; an RTP packet's contributing sources are parsed into a
// header stack as its CSRC count says. The payload type puts a stream in a
// media class (audio, video, or other), which sets its DSCP; a controller
// entry per SSRC can override the class. Each stream slot (a hash of the
// SSRC and the destination) keeps in registers the next sequence number it
// expects and the stream's interarrival jitter, estimated from the RTP
// timestamps and the NIC's arrival times as RTP receivers do. A packet
// that jumps ahead of the expected number is counted as a loss, one that
// comes behind it as reordered. Sequence checking uses signed differences,
// so that the numbers wrap.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;

#define STREAMS 4096
typedef bit<12> Stream_t;

const bit<6> DSCP_EF = 46;
const bit<6> DSCP_AF41 = 34;
const bit<6> DSCP_CS1 = 8;

enum bit<2> Media_t {
    AUDIO = 0,
    VIDEO = 1,
    OTHER = 2
}

enum bit<2> Order_t {
    IN_ORDER  = 0,
    LOST      = 1,
    REORDERED = 2,
    FIRST     = 3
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

header rtp_t {
    bit<2>  version;
    bit<1>  padding;
    bit<1>  extension;
    bit<4>  csrcCount;
    bit<1>  marker;
    bit<7>  payloadType;
    bit<16> sequence;
    bit<32> timestamp;
    bit<32> ssrc;
}

header csrc_t {
    bit<32> id;
}

header rtcp_t {
    bit<2>  version;
    bit<1>  padding;
    bit<5>  count;
    bit<8>  packetType;
    bit<16> length;
    bit<32> ssrc;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    rtp_t      rtp;
    csrc_t[15] csrcs;
    rtcp_t     rtcp;
}

struct metadata_t {
    bit<4>   csrcsLeft;
    Media_t  media;
    Order_t  order;
    Stream_t stream;
    bool     override;
}

parser RtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
    // Media ports are 16384 to 32767: even for RTP, odd for RTCP.
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, pkt.lookahead<bit<2>>()) {
            (16w0x4000 &&& 16w0xc001, 2): parse_rtp;
            (16w0x4001 &&& 16w0xc001, 2): parse_rtcp;
            default: accept;
        }
    }
    state parse_rtp {
        pkt.extract(hdr.rtp);
        meta.csrcsLeft = hdr.rtp.csrcCount;
        transition more_csrcs;
    }
    state more_csrcs {
        transition select(meta.csrcsLeft) {
            0: accept;
            default: parse_csrc;
        }
    }
    state parse_csrc {
        pkt.extract(hdr.csrcs.next);
        meta.csrcsLeft = meta.csrcsLeft - 1;
        transition more_csrcs;
    }
    state parse_rtcp {
        pkt.extract(hdr.rtcp);
        transition accept;
    }
}

// The magnitude of a signed difference, as an unsigned value.
bit<32> magnitude(in int<32> d) {
    return d < 0 ? (bit<32>)(-d) : (bit<32>)d;
}

control RtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) stream_hash;
    Register<bit<16>, Stream_t>(STREAMS) expected_seq;
    Register<bit<1>, Stream_t>(STREAMS) seen;
    Register<bit<32>, Stream_t>(STREAMS) last_transit;
    Register<bit<32>, Stream_t>(STREAMS) jitter;
    Counter<bit<64>, bit<4>>(16, PNA_CounterType_t.PACKETS) order_by_media;
    Counter<bit<64>, Stream_t>(STREAMS, PNA_CounterType_t.PACKETS_AND_BYTES) streams;

    action media(Media_t m) {
        meta.media = m;
    }
    table payload_types {
        key = {
            hdr.rtp.payloadType : ternary @name("pt");
            hdr.udp.dstPort     : range @name("port");
        }
        actions = { media; }
        const default_action = media(Media_t.OTHER);
        // The static audio types, then the dynamic range by port plan:
        // audio below 20000, video above.
        const entries = {
            (7w0 &&& 7w0x78, _) : media(Media_t.AUDIO);
            (7w8 &&& 7w0x7f, _) : media(Media_t.AUDIO);
            (7w9 &&& 7w0x7f, _) : media(Media_t.AUDIO);
            (7w18 &&& 7w0x7f, _) : media(Media_t.AUDIO);
            (7w26 &&& 7w0x7f, _) : media(Media_t.VIDEO);
            (7w34 &&& 7w0x7f, _) : media(Media_t.VIDEO);
            (7w96 &&& 7w0x60, 16384 .. 19999) : media(Media_t.AUDIO);
            (7w96 &&& 7w0x60, 20000 .. 32767) : media(Media_t.VIDEO);
        }
    }

    action forced(Media_t m) {
        meta.media = m;
        meta.override = true;
    }
    table ssrc_overrides {
        key = { hdr.rtp.ssrc : exact @name("ssrc"); }
        actions = { forced; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    action to_port(PortId_t port) {
        send_to_port(port);
    }
    table forward {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { to_port; }
        const default_action = to_port((PortId_t)32w0);
        size = 1024;
    }

    // A sample of transit time moves the jitter by a sixteenth of the
    // difference, as in the receiver reports.
    action update_jitter(in bit<32> transit) {
        int<32> d = (int<32>)(transit - last_transit.read(meta.stream));
        bit<32> j = jitter.read(meta.stream);
        bit<32> delta = magnitude(d);
        j = j + (delta >> 4) - (j >> 4);
        jitter.write(meta.stream, j);
        last_transit.write(meta.stream, transit);
    }

    apply {
        forward.apply();
        if (hdr.rtcp.isValid()) {
            hdr.ipv4.dscp = DSCP_AF41;
            return;
        }
        if (!hdr.rtp.isValid()) {
            return;
        }
        meta.override = false;
        ssrc_overrides.apply();
        if (!meta.override) {
            payload_types.apply();
        }
        switch (meta.media) {
            Media_t.AUDIO: { hdr.ipv4.dscp = DSCP_EF; }
            Media_t.VIDEO: { hdr.ipv4.dscp = DSCP_AF41; }
            default: { hdr.ipv4.dscp = DSCP_CS1; }
        }

        meta.stream = (Stream_t)stream_hash.get_hash(16w0,
            { hdr.rtp.ssrc, hdr.ipv4.dstAddr, hdr.udp.dstPort }, (bit<16>)STREAMS);
        streams.count(meta.stream);
        bit<16> expected = expected_seq.read(meta.stream);
        if (seen.read(meta.stream) == 0) {
            meta.order = Order_t.FIRST;
            seen.write(meta.stream, 1);
        } else {
            int<16> gap = (int<16>)(hdr.rtp.sequence - expected);
            if (gap == 0) {
                meta.order = Order_t.IN_ORDER;
            } else if (gap > 0) {
                meta.order = Order_t.LOST;
            } else {
                meta.order = Order_t.REORDERED;
            }
        }
        if (meta.order != Order_t.REORDERED) {
            expected_seq.write(meta.stream, hdr.rtp.sequence + 1);
        }
        // The arrival time in microseconds against the media clock; both
        // wrap, and only differences are used.
        bit<32> arrival = (bit<32>)(bit<64>)istd.timestamp;
        update_jitter(arrival - hdr.rtp.timestamp);
        order_by_media.count((bit<2>)meta.media ++ (bit<2>)meta.order);
    }
}

control RtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.rtp);
        pkt.emit(hdr.csrcs);
        pkt.emit(hdr.rtcp);
    }
}

PNA_NIC(RtpParser(), RtpControl(), RtpDeparser()) main;
