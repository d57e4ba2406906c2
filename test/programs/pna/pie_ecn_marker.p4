// The marking half of a PIE queue manager, on the transmit side of a
// host's NIC. The host's shaper measures each of its eight queues' delay
// and writes, every 15 ms, the drop probability PIE computes from it into
// a register (65535 stands for 1). The NIC picks each packet's queue by its
// DSCP and draws against that probability: a hit marks a packet that
// announces ECN (CE in place of ECT) and drops one that does not. Packets
// of the L4S class (ECT(1)) are coupled to the classic probability as the
// dual-queue scheme does: they are marked with twice that probability and
// never dropped. IPv4 (without options) and IPv6 are handled alike; the
// IPv4 header sum is written again on the way out.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const PortId_t UPLINK_PORT = (PortId_t)32w0;

enum bit<2> Ecn_t {
    NOT_ECT = 0,
    ECT1    = 1,
    ECT0    = 2,
    CE      = 3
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
    Ecn_t   ecn;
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
    Ecn_t    ecn;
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

struct headers_t {
    ethernet_t ethernet;
    ip_t       ip;
}

struct metadata_t {
    bit<3>  queue;
    bit<6>  dscp;
    Ecn_t   ecn;
}

parser PieParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: check_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state check_ipv4 {
        // With options the header sum would need them: left alone.
        transition select(pkt.lookahead<bit<8>>()) {
            0x45: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        meta.dscp = hdr.ip.v4.dscp;
        meta.ecn = hdr.ip.v4.ecn;
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.dscp = hdr.ip.v6.dscp;
        meta.ecn = hdr.ip.v6.ecn;
        transition accept;
    }
}

// One congestion signal: CE for a packet that takes it, a drop for one that
// does not. A scalable (L4S) sender gets the coupled probability and is
// never dropped.
control CongestionSignal(inout Ecn_t ecn, in bit<16> probability, out bool dropIt)
                        (bool scalable) {
    Random<bit<16>>(0, 16w0xffff) draw;

    apply {
        dropIt = false;
        bit<16> p = probability;
        if (scalable) {
            p = probability |+| probability;
        }
        if (p != 0 && draw.read() <= p) {
            if (ecn == Ecn_t.NOT_ECT) {
                dropIt = !scalable;
            } else {
                ecn = Ecn_t.CE;
            }
        }
    }
}

control PieControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<3>>(8) dropProbability;
    Counter<bit<32>, bit<4>>(16, PNA_CounterType_t.PACKETS_AND_BYTES) signals;
    CongestionSignal(false) classic;
    CongestionSignal(true) scalable;

    action queue(bit<3> q) {
        meta.queue = q;
    }
    table dscp_queue {
        key = {
            meta.dscp : range;
        }
        actions = { queue; }
        const entries = {
            46 .. 46 : queue(7);     // EF
            40 .. 47 : queue(6);     // CS5 and the rest of class 5
            32 .. 39 : queue(5);
            24 .. 31 : queue(4);
            16 .. 23 : queue(3);
            8 .. 15  : queue(1);     // CS1: scavenger
        }
        default_action = queue(2);
    }

    apply {
        send_to_port(UPLINK_PORT);
        if (!hdr.ip.v4.isValid() && !hdr.ip.v6.isValid()) {
            exit;
        }
        dscp_queue.apply();
        bit<16> probability = dropProbability.read(meta.queue);
        bool dropIt;
        if (meta.ecn == Ecn_t.ECT1) {
            scalable.apply(meta.ecn, probability, dropIt);
        } else {
            classic.apply(meta.ecn, probability, dropIt);
        }
        if (dropIt) {
            signals.count(1w1 ++ meta.queue);
            drop_packet();
            exit;
        }
        if (meta.ecn == Ecn_t.CE) {
            signals.count(1w0 ++ meta.queue);
        }
        if (hdr.ip.v4.isValid()) {
            hdr.ip.v4.ecn = meta.ecn;
        } else {
            hdr.ip.v6.ecn = meta.ecn;
        }
    }
}

control PieDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipSum;

    apply {
        hdr.ip.v4.hdrChecksum = 0;
        ipSum.clear();
        ipSum.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.dscp, hdr.ip.v4.ecn,
                    hdr.ip.v4.totalLen, hdr.ip.v4.identification, hdr.ip.v4.flags,
                    hdr.ip.v4.fragOffset, hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                    hdr.ip.v4.hdrChecksum, hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        hdr.ip.v4.hdrChecksum = ipSum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(PieParser(), PieControl(), PieDeparser()) main;
