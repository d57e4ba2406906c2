// An IPv4 router on the PNA NIC that answers for the datagrams whose time
// to live runs out at this hop. A datagram routed on gets its TTL lowered
// and its header checksum computed anew. One whose TTL is 1 or 0 is not
// forwarded: the NIC sends its source an ICMP Time Exceeded message from
// the address of the port it came in on, quoting the datagram. The NIC
// cannot cut the payload, so the whole datagram is quoted (a router may
// quote more than the first eight bytes), and the ICMP checksum is found
// without reading the payload: a TCP segment or a UDP datagram with a
// checksum sums to the complement of its pseudo-header, and an ICMP
// message to zero. So the checksum takes the new ICMP header, the quoted
// IP header and, for TCP and UDP, minus the pseudo-header, which the
// control hands the deparser (all zero for ICMP). A UDP datagram
// without a checksum, a fragment after the first and a datagram with IP
// options are not answered; a datagram that is itself an ICMP error is
// never answered either. The messages are rate-limited per port. What the
// NIC does not answer goes to the host's stack, as does every datagram to
// a local address; the outcomes are counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

const bit<8>  ICMP_TIME_EXCEEDED = 11;
const bit<8>  ICMP_DEST_UNREACHABLE = 3;
const bit<8>  ICMP_PARAMETER_PROBLEM = 12;
const bit<8>  TTL_START = 64;
// IP header, ICMP header, and the IP header of the datagram quoted.
const bit<16> REPLY_OVERHEAD = 28;

const PortId_t HOST_VPORT = (PortId_t)32w0x100;

typedef bit<8> PortIndex_t;

// What became of a datagram, for the statistics.
const bit<2> OUTCOME_FORWARDED = 0;
const bit<2> OUTCOME_ANSWERED = 1;
const bit<2> OUTCOME_UNANSWERABLE = 2;
const bit<2> OUTCOME_RATE_LIMITED = 3;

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

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
    bit<32> rest;
}

// The first eight bytes of the transport header: ports or ICMP type and
// code first; the UDP checksum is the last word.
header l4_head_t {
    bit<16> word0;
    bit<16> word1;
    bit<16> word2;
    bit<16> word3;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    icmp_t     icmp;
    ipv4_t     quoted;
    l4_head_t  l4;
}

struct router_t {
    bit<48> mac;
    bit<32> addr;
    bool    known;
}

// The pseudo-header of the quoted segment, as 16-bit words or their sums.
struct pseudo_t {
    bit<32> srcAddr;
    bit<32> dstAddr;
    bit<16> protocol;
    bit<16> length;
}

struct metadata_t {
    router_t    router;
    pseudo_t    pseudo;
    PortIndex_t portIndex;
    bool        routed;
    bool        answerable;
    bit<2>      outcome;
}

parser RouterParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_ICMP): parse_l4;
            (5, 0, PROTO_TCP): parse_l4;
            (5, 0, PROTO_UDP): parse_l4;
            default: accept;
        }
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

control RouterControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Meter<PortIndex_t>(256, PNA_MeterType_t.PACKETS) reply_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) outcome_packets;
    PortId_t egress = (PortId_t)32w0;

    action set_port_router(bit<48> mac, bit<32> addr, PortIndex_t index) {
        meta.router.mac = mac;
        meta.router.addr = addr;
        meta.router.known = true;
        meta.portIndex = index;
    }
    action unnumbered() {
        meta.router.known = false;
    }
    table interfaces {
        key = { istd.input_port : exact; }
        actions = { set_port_router; unnumbered; }
        default_action = unnumbered();
        size = 256;
    }

    action forward(bit<48> nextHopMac, PortId_t port) {
        hdr.ethernet.dstAddr = nextHopMac;
        egress = port;
        meta.routed = true;
    }
    action local() {
        meta.routed = false;
    }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { forward; local; }
        default_action = local();
        size = 4096;
    }

    // Whether a quote of this datagram may be answered, from the type of
    // the ICMP message it carries: errors never are.
    table icmp_kinds {
        key = { hdr.l4.word0[15:8] : exact @name("icmp_type"); }
        actions = { NoAction; }
        const entries = {
            ICMP_DEST_UNREACHABLE : NoAction();
            ICMP_TIME_EXCEEDED : NoAction();
            ICMP_PARAMETER_PROBLEM : NoAction();
        }
    }

    // The datagram becomes the quote of a Time Exceeded message back to
    // its source, from this port's address.
    action answer() {
        hdr.quoted = hdr.ipv4;
        hdr.icmp.setValid();
        hdr.icmp = { ICMP_TIME_EXCEEDED, 0, 0, 0 };

        hdr.ipv4.diffserv = 0xc0;
        hdr.ipv4.totalLen = hdr.quoted.totalLen + REPLY_OVERHEAD;
        hdr.ipv4.identification = 0;
        hdr.ipv4.flags = 0;
        hdr.ipv4.ttl = TTL_START;
        hdr.ipv4.protocol = PROTO_ICMP;
        hdr.ipv4.dstAddr = hdr.quoted.srcAddr;
        hdr.ipv4.srcAddr = meta.router.addr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = meta.router.mac;

        meta.pseudo = { 0, 0, 0, 0 };
        if (hdr.quoted.protocol != PROTO_ICMP) {
            meta.pseudo.srcAddr = hdr.quoted.srcAddr;
            meta.pseudo.dstAddr = hdr.quoted.dstAddr;
            meta.pseudo.protocol = 8w0 ++ hdr.quoted.protocol;
            meta.pseudo.length = hdr.quoted.totalLen - 20;
        }
        send_to_port(istd.input_port);
        meta.outcome = OUTCOME_ANSWERED;
    }

    table outcomes {
        key = { meta.outcome : exact; }
        actions = { NoAction; }
        const entries = {
            OUTCOME_FORWARDED : NoAction();
            OUTCOME_ANSWERED : NoAction();
            OUTCOME_UNANSWERABLE : NoAction();
            OUTCOME_RATE_LIMITED : NoAction();
        }
        pna_direct_counter = outcome_packets;
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.ipv4.isValid()) {
            return;
        }
        interfaces.apply();
        routes.apply();
        if (!meta.routed) {
            return;
        }
        if (hdr.ipv4.ttl > 1) {
            hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
            hdr.ethernet.srcAddr = meta.router.mac;
            send_to_port(egress);
            meta.outcome = OUTCOME_FORWARDED;
        } else {
            meta.answerable = meta.router.known && hdr.l4.isValid();
            if (hdr.ipv4.protocol == PROTO_UDP && hdr.l4.word3 == 0) {
                meta.answerable = false;
            }
            if (hdr.ipv4.protocol == PROTO_ICMP && icmp_kinds.apply().hit) {
                meta.answerable = false;
            }
            if (!meta.answerable) {
                meta.outcome = OUTCOME_UNANSWERABLE;
            } else if (reply_rate.execute(meta.portIndex) == PNA_MeterColor_t.RED) {
                meta.outcome = OUTCOME_RATE_LIMITED;
            } else {
                answer();
            }
        }
        outcomes.apply();
    }
}

control RouterDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    InternetChecksum() icmp_sum;

    apply {
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                     hdr.ipv4.totalLen, hdr.ipv4.identification,
                     hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                     hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ip_sum.get();
        // Only a reply has an ICMP header to emit; for other packets the
        // sum is computed and thrown away with the invalid header.
        icmp_sum.clear();
        icmp_sum.add({ hdr.icmp.type, hdr.icmp.code, hdr.icmp.rest });
        icmp_sum.add({ hdr.quoted.version, hdr.quoted.ihl, hdr.quoted.diffserv,
                       hdr.quoted.totalLen, hdr.quoted.identification,
                       hdr.quoted.flags, hdr.quoted.fragOffset, hdr.quoted.ttl,
                       hdr.quoted.protocol, hdr.quoted.hdrChecksum,
                       hdr.quoted.srcAddr, hdr.quoted.dstAddr });
        icmp_sum.subtract({ meta.pseudo.srcAddr, meta.pseudo.dstAddr,
                            meta.pseudo.protocol, meta.pseudo.length });
        hdr.icmp.checksum = icmp_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.icmp);
        pkt.emit(hdr.quoted);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(RouterParser(), RouterControl(), RouterDeparser()) main;
