// A closed-port responder on the PNA NIC, in front of a host that listens
// on a few TCP ports only. A TCP segment (over IPv4 or IPv6) to a port the
// host does not listen on never reaches it: the NIC answers in its place,
// as the host's stack would, with a reset built in the segment itself. A
// SYN gets RST+ACK acknowledging its sequence number (and the SYN and FIN
// it carries); another segment gets an RST whose sequence number is the
// segment's acknowledgement. Addresses and ports are swapped, the options
// dropped, and the checksum computed anew over a pseudo-header that fits
// both IP versions (an IPv4 address counts zero-extended, which adds
// nothing to the sum). The deparser cannot tell a reply from a segment it
// passes on, so the control hands it the words to take out of each sum:
// a passed segment loses and regains the same words, a reply starts from
// nothing. Resets are never answered, and the replies are rate-limited per
// source prefix by a meter; what is over the limit is dropped quietly.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

const bit<8> TCP_FIN = 0x01;
const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;
const bit<8> TCP_ACK = 0x10;

typedef bit<10> Bucket_t;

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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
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

header tcp_options_t {
    varbit<320> options;
}

struct headers_t {
    ethernet_t    ethernet;
    ip_t          ip;
    tcp_t         tcp;
    tcp_options_t tcp_options;
}

// The pseudo-header of the reply, whichever IP version carries it.
struct pseudo_t {
    bit<128> src;
    bit<128> dst;
    bit<16>  tcpLen;
}

// The words of the TCP and IPv4 headers that enter their checksums, but
// for the checksums themselves.
struct tcp_words_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<16> offsetAndFlags;
    bit<16> window;
    bit<16> urgentPtr;
}

struct ipv4_words_t {
    bit<16> versionAndTos;
    bit<16> totalLen;
    bit<16> identification;
    bit<16> fragment;
    bit<16> ttlAndProtocol;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

// What the deparser's sums start from and take out first, and the
// pseudo-header words they add (zero for a segment passed on).
struct sums_t {
    bit<16>      tcpStart;
    tcp_words_t  tcpOld;
    bit<128>     pseudoSrc;
    bit<128>     pseudoDst;
    bit<16>      pseudoProtoAndLen;
    bit<16>      ipStart;
    ipv4_words_t ipOld;
}

struct metadata_t {
    sums_t   sums;
    pseudo_t pseudo;
    bit<16>  segmentLen;    // TCP payload bytes of the segment answered
    Bucket_t bucket;
}

// What the segment occupies in sequence space: its data, and one each for
// a SYN and a FIN.
bit<32> seq_length(in bit<16> payload, in bit<8> flags) {
    bit<32> n = (bit<32>)payload;
    if (flags & TCP_SYN != 0) {
        n = n + 1;
    }
    if (flags & TCP_FIN != 0) {
        n = n + 1;
    }
    return n;
}

parser ResetParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        meta.segmentLen = hdr.ip.v4.totalLen - 20;
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.segmentLen = hdr.ip.v6.payloadLen;
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_TCP: parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.NoMatch);
        pkt.extract(hdr.tcp_options, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        meta.segmentLen = meta.segmentLen - ((bit<16>)hdr.tcp.dataOffset << 2);
        transition accept;
    }
}

control ResetControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<Bucket_t>(1024, PNA_MeterType_t.PACKETS) reply_rate;
    Hash<Bucket_t>(PNA_HashAlgorithm_t.CRC16) bucket_of;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) open_ports;

    action to_host() {
        send_to_port(HOST_VPORT);
    }
    action closed() { }
    // The host's listening sockets, by address family, address and port.
    table listeners {
        key = {
            hdr.ip.v6.isValid() : exact @name("v6");
            meta.pseudo.dst     : ternary @name("addr");
            hdr.tcp.dstPort     : exact @name("port");
        }
        actions = { to_host; @defaultonly closed; }
        const default_action = closed();
        pna_direct_counter = open_ports;
        size = 256;
    }

    apply {
        // As passed on: every word leaves the sums and comes back.
        meta.sums.tcpStart = ~hdr.tcp.checksum;
        meta.sums.tcpOld = { hdr.tcp.srcPort, hdr.tcp.dstPort, hdr.tcp.seqNo, hdr.tcp.ackNo,
                             hdr.tcp.dataOffset ++ hdr.tcp.res ++ hdr.tcp.flags,
                             hdr.tcp.window, hdr.tcp.urgentPtr };
        meta.sums.ipStart = ~hdr.ip.v4.hdrChecksum;
        meta.sums.ipOld = { hdr.ip.v4.version ++ hdr.ip.v4.ihl ++ hdr.ip.v4.diffserv,
                            hdr.ip.v4.totalLen, hdr.ip.v4.identification,
                            hdr.ip.v4.flags ++ hdr.ip.v4.fragOffset,
                            hdr.ip.v4.ttl ++ hdr.ip.v4.protocol,
                            hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr };
        if (!hdr.tcp.isValid()) {
            to_host();
            return;
        }
        if (hdr.ip.v4.isValid()) {
            meta.pseudo = { (bit<128>)hdr.ip.v4.srcAddr, (bit<128>)hdr.ip.v4.dstAddr, 20 };
        } else {
            meta.pseudo = { hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr, 20 };
        }
        switch (listeners.apply().action_run) {
            to_host: { return; }
            closed: { }
        }
        if (hdr.tcp.flags & TCP_RST != 0) {
            drop_packet();
            return;
        }
        // One meter per source prefix (a /24, or a /48 for IPv6).
        meta.bucket = bucket_of.get_hash(hdr.ip.v4.isValid() ? meta.pseudo.src[31:8] ++ 24w0
                                                            : meta.pseudo.src[127:80]);
        if (reply_rate.execute(meta.bucket) == PNA_MeterColor_t.RED) {
            drop_packet();
            return;
        }

        // The reply, in place.
        bit<128> peer = meta.pseudo.src;
        meta.pseudo.src = meta.pseudo.dst;
        meta.pseudo.dst = peer;
        bit<16> port = hdr.tcp.srcPort;
        hdr.tcp.srcPort = hdr.tcp.dstPort;
        hdr.tcp.dstPort = port;
        if (hdr.tcp.flags & TCP_ACK != 0) {
            hdr.tcp.seqNo = hdr.tcp.ackNo;
            hdr.tcp.ackNo = 0;
            hdr.tcp.flags = TCP_RST;
        } else {
            hdr.tcp.ackNo = hdr.tcp.seqNo + seq_length(meta.segmentLen, hdr.tcp.flags);
            hdr.tcp.seqNo = 0;
            hdr.tcp.flags = TCP_RST | TCP_ACK;
        }
        hdr.tcp.dataOffset = 5;
        hdr.tcp.res = 0;
        hdr.tcp.window = 0;
        hdr.tcp.urgentPtr = 0;
        hdr.tcp_options.setInvalid();

        if (hdr.ip.v4.isValid()) {
            hdr.ip.v4.srcAddr = meta.pseudo.src[31:0];
            hdr.ip.v4.dstAddr = meta.pseudo.dst[31:0];
            hdr.ip.v4.totalLen = 40;
            hdr.ip.v4.ttl = 64;
            hdr.ip.v4.diffserv = 0;
        } else {
            hdr.ip.v6.srcAddr = meta.pseudo.src;
            hdr.ip.v6.dstAddr = meta.pseudo.dst;
            hdr.ip.v6.payloadLen = 20;
            hdr.ip.v6.hopLimit = 64;
        }
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        // A reply's sums start from nothing, the TCP one with the
        // pseudo-header.
        meta.sums = { 0, { 0, 0, 0, 0, 0, 0, 0 }, meta.pseudo.src, meta.pseudo.dst,
                      8w0 ++ PROTO_TCP |+| meta.pseudo.tcpLen, 0, { 0, 0, 0, 0, 0, 0, 0 } };
        send_to_port(istd.input_port);
    }
}

control ResetDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    InternetChecksum() tcp_sum;
    apply {
        ip_sum.set_state(meta.sums.ipStart);
        ip_sum.subtract(meta.sums.ipOld);
        ip_sum.add({hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.diffserv,
                    hdr.ip.v4.totalLen, hdr.ip.v4.identification,
                    hdr.ip.v4.flags, hdr.ip.v4.fragOffset,
                    hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                    hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr});
        hdr.ip.v4.hdrChecksum = ip_sum.get();
        tcp_sum.set_state(meta.sums.tcpStart);
        tcp_sum.subtract(meta.sums.tcpOld);
        tcp_sum.add({meta.sums.pseudoSrc, meta.sums.pseudoDst, meta.sums.pseudoProtoAndLen,
                     hdr.tcp.srcPort, hdr.tcp.dstPort, hdr.tcp.seqNo, hdr.tcp.ackNo,
                     hdr.tcp.dataOffset, hdr.tcp.res, hdr.tcp.flags, hdr.tcp.window,
                     hdr.tcp.urgentPtr});
        hdr.tcp.checksum = tcp_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_options);
    }
}

PNA_NIC(ResetParser(), ResetControl(), ResetDeparser()) main;
