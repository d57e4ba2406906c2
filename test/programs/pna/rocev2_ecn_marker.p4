// An ECN marker for RoCEv2 traffic on the sending side of a PNA NIC, a
// stand-in for switch marking where the fabric does not mark (the receiver
// then sends CNPs as DCQCN wants). Each destination queue pair that the
// control plane watches has its meter: a packet the meter sees above the
// queue pair's share gets CE if it is ECN-capable; one that is not capable
// is only counted, since dropping RDMA traffic costs a go-back-N. The marks
// of each queue pair are kept in a register for the congestion controller.
// CNPs (BTH opcode 0x81) themselves go to the priority queue unmarked.
// The ICRC does not cover the ECN bits, so only the IPv4 checksum changes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> ROCEV2_PORT = 4791;
const bit<8>  OPCODE_CNP = 0x81;

const bit<2> ECN_NOT_ECT = 0;
const bit<2> ECN_CE = 3;

typedef bit<10> QpIndex_t;

const PortId_t PRIORITY_QUEUE = (PortId_t) 32w7;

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
    bit<1>  solicitedEvent;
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
    bit<24> psn;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    bth_t      bth;
}

struct metadata_t {
    QpIndex_t qp;
    bool      watched;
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_UDP): parse_udp;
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

// Marking of one watched queue pair's packet.
control QpMarker(inout ipv4_t ipv4, in QpIndex_t qp) {
    Meter<QpIndex_t>(1024, PNA_MeterType_t.BYTES) qp_share;
    Register<bit<32>, QpIndex_t>(1024) marks;
    Counter<bit<64>, QpIndex_t>(1024, PNA_CounterType_t.PACKETS) unmarkable;

    action mark() {
        ipv4.ecn = ECN_CE;
        marks.write(qp, marks.read(qp) + 1);
    }

    apply {
        if (qp_share.execute(qp) != PNA_MeterColor_t.GREEN) {
            if (ipv4.ecn == ECN_NOT_ECT) {
                unmarkable.count(qp);
            } else if (ipv4.ecn != ECN_CE) {
                mark();
            }
        }
    }
}

control RoceControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) qp_traffic;
    QpMarker() marker;

    action watch(QpIndex_t index) {
        qp_traffic.count();
        meta.qp = index;
        meta.watched = true;
    }
    action unwatched() {
        qp_traffic.count();
        meta.watched = false;
    }
    table queue_pairs {
        key = {
            hdr.ipv4.dstAddr : exact @name("peer");
            hdr.bth.destQp   : exact @name("dest_qp");
        }
        actions = { watch; unwatched; }
        default_action = unwatched();
        pna_direct_counter = qp_traffic;
        size = 1024;
    }

    action uplink(PortId_t port) {
        send_to_port(port);
    }
    table uplinks {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { uplink; }
        default_action = uplink((PortId_t)32w1);
        size = 256;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        uplinks.apply();
        if (!hdr.bth.isValid()) {
            return;
        }
        if (hdr.bth.opcode == OPCODE_CNP) {
            send_to_port(PRIORITY_QUEUE);
        } else if (queue_pairs.apply().hit) {
            if (meta.watched) {
                marker.apply(hdr.ipv4, meta.qp);
            }
        }
    }
}

control RoceDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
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
        pkt.emit(hdr.bth);
    }
}

PNA_NIC(RoceParser(), RoceControl(), RoceDeparser()) main;
