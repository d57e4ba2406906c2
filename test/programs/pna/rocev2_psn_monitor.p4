// Watches RoCEv2 traffic for lost and reordered packets. The base transport
// header (BTH) of a packet to UDP port 4791 gives the destination queue pair
// and the packet sequence number (PSN). Each monitored queue pair has a
// register cell holding the PSN it expects next: a packet with that PSN
// moves it on, one ahead of it counts as a gap (packets lost or late), one
// behind it as a duplicate. The PSN space is 24 bits and wraps, so ahead
// and behind are decided on the difference modulo 2^24, as the transport
// does. A queue pair whose gaps pass the threshold its table entry gives is
// steered to the analyser's port from then on, and a packet that arrives
// with congestion experienced is counted per class. Acknowledgements
// (opcode 0x11) carry the sender's view and are only counted. The counts
// are kept in registers, which the control plane reads.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> ROCEV2_PORT = 4791;
const bit<8>  OPCODE_RC_ACK = 0x11;

#define QP_CELLS 4096
typedef bit<12> QpCell_t;
typedef bit<24> Psn_t;

// Half the PSN space: a difference below it is ahead, above it behind.
const Psn_t PSN_HALF = 24w0x800000;

error { UnhandledIPv4Options }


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

header bth_t {
    bit<8>  opcode;
    bit<1>  solicited;
    bit<1>  migReq;
    bit<2>  padCount;
    bit<4>  version;
    bit<16> pkey;
    bit<1>  fecn;
    bit<1>  becn;
    bit<6>  reserved;
    bit<24> destQp;
    bit<1>  ackReq;
    bit<7>  reserved2;
    Psn_t   psn;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    bth_t      bth;
}

enum bit<2> PsnVerdict_t {
    IN_ORDER  = 0,
    GAP       = 1,
    DUPLICATE = 2
}

struct metadata_t {
    bool         monitored;
    QpCell_t     cell;
    bit<16>      gapThreshold;
    PortId_t     analyser;
    Psn_t        expected;
    Psn_t        distance;
    PsnVerdict_t verdict;
    bit<16>      gaps;
}

parser RoceParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        verify(hdr.ipv4.ihl == 5, error.UnhandledIPv4Options);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (PROTO_UDP, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            ROCEV2_PORT: parse_bth;
            default: accept;
        }
    }
    state parse_bth {
        pkt.extract(hdr.bth);
        transition accept;
    }
}

control RoceControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    // The PSN each queue pair's cell expects next, and its gaps so far.
    Register<Psn_t, QpCell_t>(QP_CELLS) expectedPsn;
    Register<bit<16>, QpCell_t>(QP_CELLS) gapCount;
    Register<bit<32>, bit<2>>(4) verdicts;
    Register<bit<32>, bit<6>>(64) congestedByClass;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) qpTraffic;

    action monitor(QpCell_t cell, bit<16> gap_threshold, PortId_t analyser) {
        meta.monitored = true;
        meta.cell = cell;
        meta.gapThreshold = gap_threshold;
        meta.analyser = analyser;
        qpTraffic.count();
    }

    action ignore() {
        meta.monitored = false;
        qpTraffic.count();
    }

    table queue_pairs {
        key = {
            hdr.ipv4.dstAddr : exact;
            hdr.bth.destQp   : exact;
        }
        actions = { monitor; ignore; }
        default_action = ignore();
        pna_direct_counter = qpTraffic;
        size = QP_CELLS;
    }

    action record_in_order() {
        meta.verdict = PsnVerdict_t.IN_ORDER;
        expectedPsn.write(meta.cell, hdr.bth.psn + 1);
    }

    action record_gap() {
        meta.verdict = PsnVerdict_t.GAP;
        // Resynchronise on the packet that arrived: later packets follow it.
        expectedPsn.write(meta.cell, hdr.bth.psn + 1);
        meta.gaps = gapCount.read(meta.cell) |+| 1;
        gapCount.write(meta.cell, meta.gaps);
    }

    action record_duplicate() {
        meta.verdict = PsnVerdict_t.DUPLICATE;
    }

    action mark_class(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
    }

    // Rewrites the DSCP of monitored traffic by the opcode family, so that
    // acknowledgements and requests can be queued apart downstream.
    table opcode_class {
        key = { hdr.bth.opcode : ternary; }
        actions = { mark_class; NoAction; }
        const entries = {
            OPCODE_RC_ACK &&& 0xff : mark_class(46);
            0x00 &&& 0xe0          : mark_class(26);
        }
        default_action = NoAction();
    }

    apply {
        if (!hdr.bth.isValid() || istd.parser_error != error.NoError) {
            return;
        }
        queue_pairs.apply();
        if (hdr.ipv4.ecn == 3) {
            congestedByClass.write(hdr.ipv4.dscp, congestedByClass.read(hdr.ipv4.dscp) + 1);
        }
        if (!meta.monitored) {
            return;
        }
        opcode_class.apply();
        if (hdr.bth.opcode == OPCODE_RC_ACK) {
            return;
        }
        meta.expected = expectedPsn.read(meta.cell);
        // Modulo 2^24: bit<24> arithmetic wraps as the PSN does.
        meta.distance = hdr.bth.psn - meta.expected;
        if (meta.distance == 0) {
            record_in_order();
        } else if (meta.distance < PSN_HALF) {
            record_gap();
        } else {
            record_duplicate();
        }
        bit<2> slot = (bit<2>) meta.verdict;
        verdicts.write(slot, verdicts.read(slot) + 1);
        if (meta.verdict == PsnVerdict_t.GAP && meta.gaps >= meta.gapThreshold) {
            send_to_port(meta.analyser);
        }
    }
}

control RoceDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipChecksum;
    apply {
        // Summed whether or not the header is valid: the target's deparser
        // has no conditionals, and an invalid header is not emitted.
        ipChecksum.clear();
        hdr.ipv4.hdrChecksum = 0;
        ipChecksum.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                        hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                        hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                        hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ipChecksum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bth);
    }
}

PNA_NIC(RoceParser(), RoceControl(), RoceDeparser()) main;
