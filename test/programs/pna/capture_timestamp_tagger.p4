// Hardware timestamping for a packet-capture appliance. Every frame that
// arrives on one of the capture ports gets a tag inserted after its
// Ethernet addresses (EtherType 0x88b5, the one for local experiments):
// the NIC's clock at arrival, the capture port's number as the operator
// named it, a per-port sequence number (so that the capture tool sees the
// frames the host lost) and the frame's own EtherType. The tagged frame
// goes to the capture queue of its port's group. Frames on other ports
// (the management port) pass untagged to the host. A frame that already
// carries a tag (a capture looped back by mistake) is not tagged again.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_CAPTURE_TAG = 0x88b5;
const PortId_t HOST_PORT = (PortId_t)32w0xf0;

typedef bit<6> CaptureIndex_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header capture_tag_t {
    bit<64> arrival;
    bit<16> capturePort;
    bit<32> sequence;
    bit<16> etherType;
}

struct headers_t {
    ethernet_t    ethernet;
    capture_tag_t tag;
}

struct metadata_t {
    bool           capture;
    CaptureIndex_t index;
    bit<16>        portName;
    PortId_t       queuePort;
}

parser TaggerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_CAPTURE_TAG: parse_tag;
            default: accept;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tag);
        transition accept;
    }
}

control TaggerControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, CaptureIndex_t>(64) sequences;
    Counter<bit<32>, CaptureIndex_t>(64, PNA_CounterType_t.PACKETS_AND_BYTES) captured;

    action capture_port(CaptureIndex_t index, bit<16> portName, PortId_t queuePort) {
        meta.capture = true;
        meta.index = index;
        meta.portName = portName;
        meta.queuePort = queuePort;
    }
    action management_port() {
        meta.capture = false;
    }
    table ports {
        key = { istd.input_port : exact; }
        actions = { capture_port; management_port; }
        const default_action = management_port();
        size = 64;
    }

    apply {
        send_to_port(HOST_PORT);
        ports.apply();
        if (!meta.capture) {
            return;
        }
        bit<32> seq = sequences.read(meta.index);
        sequences.write(meta.index, seq + 1);
        captured.count(meta.index);
        send_to_port(meta.queuePort);
        if (!hdr.tag.isValid()) {
            hdr.tag.setValid();
            hdr.tag.arrival = (TimestampUint_t)istd.timestamp;
            hdr.tag.capturePort = meta.portName;
            hdr.tag.sequence = seq;
            hdr.tag.etherType = hdr.ethernet.etherType;
            hdr.ethernet.etherType = ETHERTYPE_CAPTURE_TAG;
        }
    }
}

control TaggerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.tag);
    }
}

PNA_NIC(TaggerParser(), TaggerControl(), TaggerDeparser()) main;
