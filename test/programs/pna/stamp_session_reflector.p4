// A STAMP (Simple Two-way Active Measurement Protocol) session reflector
// on a PNA NIC, so that the delay a probe measures does not include the
// host's stack. A session-sender's test packet (UDP port 862) is turned
// into the reflector's packet in place: its header union member changes
// from the sender's layout to the reflector's, which carries the sender's
// sequence number, timestamp, error estimate and TTL beside the
// reflector's own. Sessions the operator configures as stateful get the
// reflector's own sequence numbers, kept per session in a register; the
// others echo the sender's. Timestamps are the NIC's clock plus an offset
// the control plane keeps in a register. The IPv4 checksum is computed
// again in the deparser.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> STAMP_PORT = 862;

const PortId_t HOST_PORT = (PortId_t) 0;

// The error estimate of our timestamps: synchronised (S), scale 0,
// multiplier 1.
const bit<16> ERROR_ESTIMATE = 0x8001;

enum bit<1> session_mode_t {
    STATELESS = 0,
    STATEFUL  = 1
}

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The session-sender's test packet, unauthenticated mode (44 bytes).
header stamp_sender_t {
    bit<32>  seqNo;
    bit<64>  timestamp;
    bit<16>  errorEstimate;
    bit<16>  ssid;
    bit<224> mbz;
}

// The reflector's test packet, unauthenticated mode (44 bytes).
header stamp_reflector_t {
    bit<32> seqNo;
    bit<64> timestamp;
    bit<16> errorEstimate;
    bit<16> ssid;
    bit<64> receiveTimestamp;
    bit<32> senderSeqNo;
    bit<64> senderTimestamp;
    bit<16> senderErrorEstimate;
    bit<16> mbz1;
    bit<8>  senderTtl;
    bit<24> mbz2;
}

header_union stamp_u {
    stamp_sender_t    sender;
    stamp_reflector_t reflector;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    stamp_u    stamp;
}

struct metadata_t {
    session_mode_t mode;
    bit<8>         session;
}

void swap<T>(inout T a, inout T b) {
    T t = a;
    a = b;
    b = t;
}

parser StampParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.length) {
            (STAMP_PORT, 52): parse_stamp;
            default: accept;
        }
    }
    state parse_stamp {
        pkt.extract(hdr.stamp.sender);
        transition accept;
    }
}

control StampControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<8>>(256) reflector_seq;
    // Cell 0: what to add to the NIC's clock for the time of day.
    Register<bit<64>, bit<1>>(1) clock_offset;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) probes;

    action session(session_mode_t mode, bit<8> index) {
        meta.mode = mode;
        meta.session = index;
        probes.count();
    }
    action unknown_session() {
        meta.mode = session_mode_t.STATELESS;
        probes.count();
    }

    table sessions {
        key = {
            hdr.ipv4.srcAddr         : exact @name("sender");
            hdr.stamp.sender.ssid    : exact @name("ssid");
        }
        actions = { session; unknown_session; }
        const default_action = unknown_session();
        pna_direct_counter = probes;
        size = 256;
    }

    apply {
        send_to_port(HOST_PORT);
        if (!hdr.stamp.sender.isValid()) {
            return;
        }
        bit<64> now = (bit<64>) istd.timestamp + clock_offset.read(0);
        sessions.apply();
        bit<32> seq = hdr.stamp.sender.seqNo;
        if (meta.mode == session_mode_t.STATEFUL) {
            seq = reflector_seq.read(meta.session);
            reflector_seq.write(meta.session, seq + 1);
        }
        stamp_sender_t s = hdr.stamp.sender;
        hdr.stamp.reflector.setValid();
        hdr.stamp.reflector = {
            seqNo = seq,
            timestamp = now,
            errorEstimate = ERROR_ESTIMATE,
            ssid = s.ssid,
            receiveTimestamp = now,
            senderSeqNo = s.seqNo,
            senderTimestamp = s.timestamp,
            senderErrorEstimate = s.errorEstimate,
            mbz1 = 0,
            senderTtl = hdr.ipv4.ttl,
            mbz2 = 0
        };
        swap(hdr.ethernet.srcAddr, hdr.ethernet.dstAddr);
        swap(hdr.ipv4.srcAddr, hdr.ipv4.dstAddr);
        swap(hdr.udp.srcPort, hdr.udp.dstPort);
        hdr.ipv4.ttl = 255;
        hdr.udp.checksum = 0;
        send_to_port(istd.input_port);
    }
}

control StampDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    apply {
        ipck.clear();
        ipck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                  hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                  hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ipck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.stamp);
    }
}

PNA_NIC(StampParser(), StampControl(), StampDeparser()) main;
