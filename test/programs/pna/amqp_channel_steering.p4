// An AMQP 0-9-1 broker front end on the PNA NIC: client segments on TCP
// port 5672 start with a frame (type, channel, payload size), except the
// first, which is the protocol header "AMQP" 0 0 9 1. The broker runs each
// channel on one core, so frames are steered by a hash of the client and
// the channel; channel 0 and the connection class (connection set-up,
// tuning, close) belong to the control core, and so do protocol headers
// of any version. basic.publish methods are policed per channel slot
// (a publisher that floods is slowed down before it reaches the broker's
// flow control); heartbeats are absorbed and counted, the broker's
// heartbeat timer reads the counter. Frames with an unknown type are
// dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> AMQP_PORT = 5672;
const bit<32> AMQP_MAGIC = 0x414d5150;   // "AMQP"
const PortId_t CONTROL_CORE = (PortId_t) 32w1;
const PortId_t NETWORK = (PortId_t) 32w0;
const bit<32> FIRST_CHANNEL_CORE = 4;
const bit<32> CHANNEL_CORES = 8;
const bit<32> SLOTS = 512;

enum bit<8> frame_type_t { METHOD = 1, CONTENT_HEADER = 2, BODY = 3, HEARTBEAT = 8 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}
header protocol_header_t { bit<32> magic; bit<8> zero; bit<8> id; bit<8> major; bit<8> minor; }
header frame_t { frame_type_t frameType; bit<16> channel; bit<32> size; }
header method_t { bit<16> classId; bit<16> methodId; }

struct amqp_t {
    protocol_header_t proto;
    frame_t           frame;
    method_t          method;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
    amqp_t     amqp;
}

struct metadata_t {
    bit<32> slot;
    PNA_MeterColor_t color;
}

// The AMQP part of a segment, on its own so that the TLS-terminated
// listener of the same broker can reuse it.
parser AmqpParser(packet_in pkt, out amqp_t a) {
    state start {
        transition select(pkt.lookahead<bit<32>>()) {
            AMQP_MAGIC: protocol_header;
            default: frame;
        }
    }
    state protocol_header {
        pkt.extract(a.proto);
        transition accept;
    }
    state frame {
        pkt.extract(a.frame);
        transition select(a.frame.frameType) {
            frame_type_t.METHOD: method;
            default: accept;
        }
    }
    state method {
        pkt.extract(a.method);
        transition accept;
    }
}

parser BrokerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    AmqpParser() amqp_parser;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort, hdr.ipv4.totalLen) {
            // A bare acknowledgement has no frame to read.
            (_, _, 40): accept;
            (5, AMQP_PORT, _): amqp;
            default: accept;
        }
    }
    state amqp {
        amqp_parser.apply(pkt, hdr.amqp);
        transition accept;
    }
}

control BrokerControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) channel_hash;
    Meter<bit<32>>(SLOTS, PNA_MeterType_t.PACKETS) publish_meter;
    Counter<bit<64>, bit<32>>(SLOTS, PNA_CounterType_t.PACKETS) heartbeats;
    Counter<bit<32>, bit<8>>(2, PNA_CounterType_t.PACKETS) dropped;

    action control_core() { send_to_port(CONTROL_CORE); }
    action channel_core() {
        send_to_port((PortId_t) (FIRST_CHANNEL_CORE + channel_hash.get_hash(32w0,
            { hdr.ipv4.src, hdr.tcp.srcPort, hdr.amqp.frame.channel }, CHANNEL_CORES)));
    }
    action publish() {
        meta.color = publish_meter.execute(meta.slot);
        channel_core();
    }
    action heartbeat() {
        heartbeats.count(meta.slot);
        drop_packet();
    }
    action bad_frame() {
        dropped.count(0);
        drop_packet();
    }

    table frames {
        key = {
            hdr.amqp.frame.frameType: exact;
            hdr.amqp.frame.channel: ternary;
            hdr.amqp.method.isValid(): exact;
            hdr.amqp.method.classId: ternary;
            hdr.amqp.method.methodId: ternary;
        }
        actions = { control_core; channel_core; publish; heartbeat; bad_frame; }
        const default_action = bad_frame();
        const entries = {
            (frame_type_t.HEARTBEAT, 0, false, _, _): heartbeat();
            (frame_type_t.METHOD, 0, true, _, _): control_core();
            (frame_type_t.METHOD, _, true, 10, _): control_core();
            (frame_type_t.METHOD, _, true, 60, 40): publish();
            (frame_type_t.METHOD, _, true, _, _): channel_core();
            (frame_type_t.CONTENT_HEADER, _, false, _, _): channel_core();
            (frame_type_t.BODY, _, false, _, _): channel_core();
        }
    }

    apply {
        if (!hdr.tcp.isValid() || hdr.tcp.srcPort == AMQP_PORT) {
            send_to_port(NETWORK);
        } else if (hdr.amqp.proto.isValid()) {
            control_core();
        } else if (hdr.amqp.frame.isValid()) {
            meta.slot = channel_hash.get_hash(32w0,
                { hdr.ipv4.src, hdr.tcp.srcPort, hdr.amqp.frame.channel }, SLOTS);
            switch (frames.apply().action_run) {
                publish: {
                    if (meta.color == PNA_MeterColor_t.RED) {
                        dropped.count(1);
                        drop_packet();
                    }
                }
                default: { }
            }
        } else {
            control_core();
        }
    }
}

control BrokerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.amqp.proto);
        pkt.emit(hdr.amqp.frame);
        pkt.emit(hdr.amqp.method);
    }
}

PNA_NIC(BrokerParser(), BrokerControl(), BrokerDeparser()) main;
