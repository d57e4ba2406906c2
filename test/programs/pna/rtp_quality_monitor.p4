// A media quality monitor on the NIC of a session border controller. The
// signalling daemon puts each media stream it admits in a table (its
// destination address and RTP port, RTCP being on the next port up) with a
// slot and the loss it tolerates. For RTP the NIC tracks the sequence
// numbers of each slot in registers: packets received, packets missing
// (a jump forward of less than 3000) and late or repeated ones. For RTCP it
// reads the first report block of a sender or receiver report: the
// fraction lost and the jitter are kept per slot, and a report that shows
// more loss than the stream tolerates goes to the quality daemon behind a
// header naming the slot, instead of straight to the host.
//
// Everything else, and the media of unknown streams, goes to the host; the
// stream table counts its hits directly.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ALERT = 0x88b5;
const bit<8>  PROTO_UDP = 17;
const bit<8>  RTCP_SR = 200;
const bit<8>  RTCP_RR = 201;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t QUALITY_VPORT = (PortId_t) 32w0x101;

typedef bit<12> Slot_t;

header alert_t { bit<16> slot; bit<8> fractionLost; bit<8> reserved; bit<16> etherType; }
header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header rtp_t {
    bit<2> version; bit<1> padding; bit<1> extension; bit<4> csrcCount;
    bit<1> marker; bit<7> payloadType; bit<16> sequence;
    bit<32> timestamp; bit<32> ssrc;
}
header rtcp_t { bit<2> version; bit<1> padding; bit<5> count; bit<8> packetType; bit<16> length; bit<32> ssrc; }
header sender_info_t { bit<64> ntpTimestamp; bit<32> rtpTimestamp; bit<32> packetCount; bit<32> octetCount; }
header report_block_t {
    bit<32> ssrc; bit<8> fractionLost; bit<24> cumulativeLost;
    bit<32> highestSequence; bit<32> jitter; bit<32> lastSr; bit<32> delaySinceLastSr;
}

struct headers_t {
    alert_t        alert;
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    udp_t          udp;
    rtp_t          rtp;
    rtcp_t         rtcp;
    sender_info_t  sender;
    report_block_t report;
}

struct metadata_t { }

parser MediaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) { ETHERTYPE_IPV4: parse_ipv4; default: accept; }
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
        // RTP on even ports, RTCP on odd ones: tell them apart by the
        // packet type, which for RTCP is 200..204.
        transition select(hdr.udp.dstPort[0:0], pkt.lookahead<bit<16>>()) {
            (0, 0x8000 &&& 0xc000): parse_rtp;
            (1, 0x80c8 &&& 0xc0fe): parse_rtcp;       // 200 or 201
            default: accept;
        }
    }
    state parse_rtp { pkt.extract(hdr.rtp); transition accept; }
    state parse_rtcp {
        pkt.extract(hdr.rtcp);
        transition select(hdr.rtcp.packetType, hdr.rtcp.count) {
            (RTCP_SR, 0): parse_sender_only;
            (RTCP_SR, _): parse_sender;
            (RTCP_RR, 0): accept;
            (RTCP_RR, _): parse_report;
            default: accept;
        }
    }
    state parse_sender_only { pkt.extract(hdr.sender); transition accept; }
    state parse_sender { pkt.extract(hdr.sender); transition parse_report; }
    state parse_report { pkt.extract(hdr.report); transition accept; }
}

control MediaControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) stream_hits;
    Register<bit<16>, Slot_t>(4096) last_sequence;
    Register<bit<32>, Slot_t>(4096) received;
    Register<bit<32>, Slot_t>(4096) missing;
    Register<bit<32>, Slot_t>(4096) late;
    Register<bit<8>, Slot_t>(4096) reported_loss;
    Register<bit<32>, Slot_t>(4096) reported_jitter;
    Register<bit<64>, Slot_t>(4096) last_sender_report;

    Slot_t slot = 0;
    bit<8> tolerated = 0;

    action media_stream(Slot_t index, bit<8> tolerated_fraction) {
        stream_hits.count();
        slot = index;
        tolerated = tolerated_fraction;
    }
    action unknown_stream() { stream_hits.count(); send_to_port(HOST_VPORT); exit; }
    table streams {
        key = {
            hdr.ipv4.dstAddr          : exact @name("destination");
            hdr.udp.dstPort[15:1]     : exact @name("port_pair");
        }
        actions = { media_stream; unknown_stream; }
        const default_action = unknown_stream();
        pna_direct_counter = stream_hits;
        size = 4096;
    }

    apply {
        send_to_port(HOST_VPORT);
        if (!hdr.rtp.isValid() && !hdr.rtcp.isValid()) {
            return;
        }
        streams.apply();
        if (hdr.rtp.isValid()) {
            bit<32> count = received.read(slot);
            received.write(slot, count + 1);
            bit<16> previous = last_sequence.read(slot);
            bit<16> step = hdr.rtp.sequence - previous;
            if (count == 0 || step == 1) {
                last_sequence.write(slot, hdr.rtp.sequence);
            } else if (step != 0 && step < 3000) {
                missing.write(slot, missing.read(slot) + (bit<32>) (step - 1));
                last_sequence.write(slot, hdr.rtp.sequence);
            } else {
                late.write(slot, late.read(slot) + 1);
            }
        } else {
            if (hdr.sender.isValid()) {
                last_sender_report.write(slot, hdr.sender.ntpTimestamp);
            }
            if (hdr.report.isValid()) {
                reported_loss.write(slot, hdr.report.fractionLost);
                reported_jitter.write(slot, hdr.report.jitter);
                if (hdr.report.fractionLost > tolerated) {
                    hdr.alert.setValid();
                    hdr.alert.slot = (bit<16>) slot;
                    hdr.alert.fractionLost = hdr.report.fractionLost;
                    hdr.alert.reserved = 0;
                    hdr.alert.etherType = ETHERTYPE_ALERT;
                    send_to_port(QUALITY_VPORT);
                }
            }
        }
    }
}

control MediaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.alert);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.rtp);
        pkt.emit(hdr.rtcp);
        pkt.emit(hdr.sender);
        pkt.emit(hdr.report);
    }
}

PNA_NIC(MediaParser(), MediaControl(), MediaDeparser()) main;
