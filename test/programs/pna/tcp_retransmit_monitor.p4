// Passive detection of TCP retransmissions on a server's NIC, for the
// operators of a storage cluster who want to see lossy paths without
// touching the hosts. Each flow (hashed into one of 1024 slots, the full
// hash kept as its tag so that a slot taken over by another flow starts
// afresh) remembers the highest sequence number its data reached. A data
// segment that ends at or before it is a retransmission: the flow's
// count goes up, and once it reaches the watch threshold of the
// destination's service the segment is mirrored to the analysis session
// too. Sequence numbers are compared modulo 2^32, as TCP does.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TCP_SYN = 0x02;
const bit<8>  TCP_FIN = 0x01;

const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<10> FlowSlot_t;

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
    ipv4_t     ipv4;
    tcp_t      tcp;
}

struct metadata_t {
    bit<16>           threshold;
    MirrorSessionId_t session;
    bool              watched;
}

parser RetxParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control RetxControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) flowHash;
    Register<bit<32>, FlowSlot_t>(1024) tags;
    Register<bit<32>, FlowSlot_t>(1024) highest;
    Register<bit<16>, FlowSlot_t>(1024) retransmits;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS_AND_BYTES) segments;

    action watch(bit<16> threshold, MirrorSessionId_t session) {
        meta.watched = true;
        meta.threshold = threshold;
        meta.session = session;
    }
    action ignore() {
        meta.watched = false;
    }
    table services {
        key = {
            hdr.ipv4.dstAddr : ternary;
            hdr.tcp.dstPort  : ternary;
        }
        actions = { watch; ignore; }
        default_action = ignore();
        size = 128;
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.tcp.isValid()) {
            return;
        }
        bit<16> headerBytes = ((bit<16>)hdr.ipv4.ihl + (bit<16>)hdr.tcp.dataOffset) << 2;
        bit<32> payload = (bit<32>)(hdr.ipv4.totalLen - headerBytes);
        // SYN and FIN take a sequence number each.
        if ((hdr.tcp.flags & (TCP_SYN | TCP_FIN)) != 0) {
            payload = payload + 1;
        }
        if (payload == 0) {
            return;
        }
        bit<32> tag = flowHash.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                          hdr.tcp.srcPort, hdr.tcp.dstPort });
        FlowSlot_t slot = tag[9:0];
        bit<32> segmentEnd = hdr.tcp.seqNo + payload;
        if (tags.read(slot) != tag || (hdr.tcp.flags & TCP_SYN) != 0) {
            tags.write(slot, tag);
            highest.write(slot, segmentEnd);
            retransmits.write(slot, 0);
            segments.count(0);
            return;
        }
        bit<32> high = highest.read(slot);
        if ((int<32>)(segmentEnd - high) > 0) {
            highest.write(slot, segmentEnd);
            segments.count(0);
            return;
        }
        segments.count(1);
        bit<16> count = retransmits.read(slot);
        if (count != 0xffff) {
            count = count + 1;
            retransmits.write(slot, count);
        }
        services.apply();
        if (meta.watched && count >= meta.threshold) {
            mirror_packet((MirrorSlotId_t)8w0, meta.session);
        }
    }
}

control RetxDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(RetxParser(), RetxControl(), RetxDeparser()) main;
