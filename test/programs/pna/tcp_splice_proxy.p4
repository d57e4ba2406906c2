// Connection splicing for a TCP proxy on the host. Once the proxy has
// accepted a client and opened its own connection to the server, and has
// nothing more to inspect, it installs a splice: the NIC then forwards the
// segments of one connection as segments of the other, rewriting the
// addresses and ports, shifting the sequence and acknowledgement numbers
// by the (signed) distance between the two connections' initial sequence
// numbers, and mending the TCP and IPv4 checksums incrementally. A FIN or
// an RST on a spliced connection is copied to the proxy, so that it can
// retire the splice; segments of connections that are not spliced go to
// the proxy's port unchanged.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_TCP = 6;

const bit<8> TCP_FIN = 0x01;
const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;
const bit<8> TCP_ACK = 0x10;

const MirrorSlotId_t TEARDOWN_SLOT = (MirrorSlotId_t) 1;
const MirrorSessionId_t PROXY_SESSION = (MirrorSessionId_t) 7;

typedef int<32> SeqDelta_t;

enum bit<8> SpliceEvent_t {
    SPLICED    = 0,
    TO_PROXY   = 1,
    TEARDOWN   = 2,
    STRAY_SYN  = 3,
    NOT_TCP    = 4
}

enum bit<2> SegmentKind_t {
    DATA    = 0,
    CONTROL = 1,
    CLOSING = 2,
    OPENING = 3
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

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    ipv4_t     ipv4;
    tcp_t      tcp;
}

// The far side of a splice: where its segments go and how they change.
struct splice_t {
    bit<32>    srcAddr;
    bit<32>    dstAddr;
    bit<16>    srcPort;
    bit<16>    dstPort;
    SeqDelta_t seqDelta;
    SeqDelta_t ackDelta;
}

// The words of a segment that a splice may change, as they arrived.
struct arrived_t {
    bit<32> srcAddr;
    bit<32> dstAddr;
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<8>  ttl;
}

struct metadata_t {
    arrived_t     was;
    splice_t      to;
    SegmentKind_t kind;
    bit<16>       vid;
    bool          spliced;
}

parser SpliceParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = (bit<16>)hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.NoMatch);
        // Every IPv4 header's sum is mended in the deparser, changed or not.
        meta.was.srcAddr = hdr.ipv4.srcAddr;
        meta.was.dstAddr = hdr.ipv4.dstAddr;
        meta.was.ttl = hdr.ipv4.ttl;
        // Options are not spliced: the proxy sees such segments.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.was.srcPort = hdr.tcp.srcPort;
        meta.was.dstPort = hdr.tcp.dstPort;
        meta.was.seqNo = hdr.tcp.seqNo;
        meta.was.ackNo = hdr.tcp.ackNo;
        transition accept;
    }
}

// Adds a signed distance to a sequence-space number, which wraps.
bit<32> shift_seq(in bit<32> n, in SeqDelta_t d) {
    return (bit<32>)((SeqDelta_t)n + d);
}

// Moves a segment from one connection to the other: addresses, ports and
// sequence numbers; the deparser mends the checksums.
control Rewrite(inout ipv4_t ip, inout tcp_t tcp, in splice_t to) {
    apply {
        ip.srcAddr = to.srcAddr;
        ip.dstAddr = to.dstAddr;
        ip.ttl = ip.ttl - 1;
        tcp.srcPort = to.srcPort;
        tcp.dstPort = to.dstPort;
        tcp.seqNo = shift_seq(tcp.seqNo, to.seqDelta);
        tcp.ackNo = shift_seq(tcp.ackNo, to.ackDelta);
    }
}

control SpliceControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, SpliceEvent_t>(8, PNA_CounterType_t.PACKETS) events;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) splice_bytes;
    Rewrite() rewrite;
    PortId_t proxy_port = (PortId_t) 0;
    PortId_t out_port = (PortId_t) 0;

    // --- Segment kind --------------------------------------------------
    action kind_of(SegmentKind_t k) {
        meta.kind = k;
    }
    table segment_kind {
        key = { hdr.tcp.flags : ternary @name("flags"); }
        actions = { kind_of; }
        const default_action = kind_of(SegmentKind_t.DATA);
        // An RST outranks everything, a SYN anything but an RST.
        entries = {
            priority = 30: (TCP_RST &&& TCP_RST) : kind_of(SegmentKind_t.CLOSING);
            priority = 20: (TCP_SYN &&& TCP_SYN) : kind_of(SegmentKind_t.OPENING);
            priority = 10: (TCP_FIN &&& TCP_FIN) : kind_of(SegmentKind_t.CLOSING);
            priority = 5:  (8w0 &&& (TCP_ACK | 0xe0)) : kind_of(SegmentKind_t.CONTROL);
        }
        size = 8;
    }

    // --- Where the proxy is, per VLAN ------------------------------------
    action proxy_at(PortId_t port) {
        proxy_port = port;
    }
    table proxy {
        key = { meta.vid : exact @name("vid"); }
        actions = { proxy_at; }
        default_action = proxy_at((PortId_t) 1);
        size = 4096;
    }

    // --- Splices ----------------------------------------------------------
    action splice(bit<32> srcAddr, bit<32> dstAddr, bit<16> srcPort,
                  bit<16> dstPort, SeqDelta_t seqDelta, SeqDelta_t ackDelta,
                  PortId_t port) {
        splice_bytes.count();
        meta.to = { srcAddr, dstAddr, srcPort, dstPort, seqDelta, ackDelta };
        meta.spliced = true;
        out_port = port;
    }
    action unspliced() {
        splice_bytes.count();
        meta.spliced = false;
    }
    table splices {
        key = {
            hdr.ipv4.srcAddr : exact @name("src");
            hdr.ipv4.dstAddr : exact @name("dst");
            hdr.tcp.srcPort  : exact @name("sport");
            hdr.tcp.dstPort  : exact @name("dport");
        }
        actions = { splice; unspliced; }
        default_action = unspliced();
        pna_direct_counter = splice_bytes;
        size = 65536;
    }

    apply {
        proxy.apply();
        send_to_port(proxy_port);
        if (!hdr.tcp.isValid()) {
            events.count(SpliceEvent_t.NOT_TCP);
            return;
        }
        segment_kind.apply();
        switch (splices.apply().action_run) {
            unspliced: {
                events.count(SpliceEvent_t.TO_PROXY);
                return;
            }
            splice: {}
        }
        if (meta.kind == SegmentKind_t.OPENING) {
            // A SYN on a spliced connection is a new connection reusing the
            // ports: the proxy decides.
            events.count(SpliceEvent_t.STRAY_SYN);
            return;
        }
        if (hdr.ipv4.ttl <= 1) {
            return;
        }
        rewrite.apply(hdr.ipv4, hdr.tcp, meta.to);
        send_to_port(out_port);
        if (meta.kind == SegmentKind_t.CLOSING) {
            events.count(SpliceEvent_t.TEARDOWN);
            mirror_packet(TEARDOWN_SLOT, PROXY_SESSION);
        } else {
            events.count(SpliceEvent_t.SPLICED);
        }
    }
}

control SpliceDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() tcp_sum;
    InternetChecksum() ip_sum;

    apply {
        // The sums lose the words as they arrived and gain them as they
        // leave: a segment that was not spliced keeps its sums. The TCP sum
        // covers the addresses of the pseudo-header.
        tcp_sum.set_state(~hdr.tcp.checksum);
        tcp_sum.subtract({meta.was.srcAddr, meta.was.dstAddr, meta.was.srcPort,
                          meta.was.dstPort, meta.was.seqNo, meta.was.ackNo});
        tcp_sum.add({hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.tcp.srcPort,
                     hdr.tcp.dstPort, hdr.tcp.seqNo, hdr.tcp.ackNo});
        hdr.tcp.checksum = tcp_sum.get();
        ip_sum.set_state(~hdr.ipv4.hdrChecksum);
        ip_sum.subtract({meta.was.srcAddr, meta.was.dstAddr, meta.was.ttl,
                         hdr.ipv4.protocol});
        ip_sum.add({hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.ipv4.ttl,
                    hdr.ipv4.protocol});
        hdr.ipv4.hdrChecksum = ip_sum.get();

        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(SpliceParser(), SpliceControl(), SpliceDeparser()) main;
