// HTTP/2 "rapid reset" protection on the NIC of a web front end. The NIC
// looks at the first HTTP/2 frame of each TCP segment sent to the TLS-less
// HTTP/2 ports (h2c, behind a TLS-terminating load balancer): the
// connection preface and the control frames (SETTINGS, PING, GOAWAY,
// WINDOW_UPDATE) go to the connection-management queue; HEADERS, DATA and
// the rest are spread over the worker queues by connection. A client that
// opens streams and cancels them at once sends a stream of RST_STREAM
// frames: each is counted per client bucket in a register that the host
// ages, and once a bucket passes the threshold the host has set, its
// segments go to the scrubbing queue instead. A frame that names stream 0
// where a stream is needed, or a stream where none may be, is a protocol
// error and goes to the host's slow path untouched.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const PortId_t HOST_VPORT     = (PortId_t)32w0x100;
const PortId_t CONTROL_VPORT  = (PortId_t)32w0x110;
const PortId_t SCRUB_VPORT    = (PortId_t)32w0x111;
const bit<32>  CLIENT_BUCKETS = 2048;
// "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n": its first four bytes are enough.
const bit<32>  PREFACE_START  = 0x50524920;

enum bit<8> H2Frame_t {
    DATA          = 0,
    HEADERS       = 1,
    PRIORITY      = 2,
    RST_STREAM    = 3,
    SETTINGS      = 4,
    PUSH_PROMISE  = 5,
    PING          = 6,
    GOAWAY        = 7,
    WINDOW_UPDATE = 8,
    CONTINUATION  = 9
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

header tcp_options_t {
    varbit<320> bytes;
}

header h2_preface_t {
    bit<192> magic;
}

header h2_frame_t {
    bit<24>   length;
    H2Frame_t frameType;
    bit<8>    flags;
    bit<1>    reserved;
    bit<31>   streamId;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    h2_preface_t  preface;
    h2_frame_t    frame;
}

struct metadata_t {
    bit<16> payloadLen;
    bit<11> client;
}

parser H2Parser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) h2c_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.NoMatch);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.NoMatch);
        pkt.extract(hdr.tcpOptions, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        meta.payloadLen = hdr.ipv4.totalLen - 20 - ((bit<16>)hdr.tcp.dataOffset << 2);
        transition select(hdr.tcp.dstPort) {
            h2c_ports: check_payload;
            default: accept;
        }
    }
    state check_payload {
        // A frame header is 9 bytes; a shorter payload carries none.
        transition select(meta.payloadLen) {
            0 .. 8: accept;
            default: parse_h2;
        }
    }
    state parse_h2 {
        transition select(pkt.lookahead<bit<32>>()) {
            PREFACE_START: parse_preface;
            default: parse_frame;
        }
    }
    state parse_preface {
        pkt.extract(hdr.preface);
        transition accept;
    }
    state parse_frame {
        pkt.extract(hdr.frame);
        transition accept;
    }
}

control H2Control(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<11>>(CLIENT_BUCKETS) resets;
    Register<bit<32>, bit<1>>(1) resetThreshold;
    Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS_AND_BYTES) framesByType;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) protocolErrors;
    Hash<bit<11>>(PNA_HashAlgorithm_t.CRC32) clientHash;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 128, 12) workers;

    action to_vport(PortId_t vport) {
        send_to_port(vport);
    }
    action to_control() {
        send_to_port(CONTROL_VPORT);
    }
    table worker_queues {
        key = {
            hdr.ipv4.dstAddr : exact;
            hdr.ipv4.srcAddr : selector;
            hdr.tcp.srcPort  : selector;
        }
        actions = { to_vport; }
        size = 64;
        pna_implementation = workers;
    }

    // What each frame type is, and where stream 0 is wrong or required.
    action stream_frame() {}
    action connection_frame() {}
    action reset_frame() {}
    action unknown_frame() {}
    table frame_kind {
        key = {
            hdr.frame.frameType : exact;
        }
        actions = { stream_frame; connection_frame; reset_frame; unknown_frame; }
        const entries = {
            H2Frame_t.DATA          : stream_frame();
            H2Frame_t.HEADERS       : stream_frame();
            H2Frame_t.PRIORITY      : stream_frame();
            H2Frame_t.PUSH_PROMISE  : stream_frame();
            H2Frame_t.CONTINUATION  : stream_frame();
            H2Frame_t.RST_STREAM    : reset_frame();
            H2Frame_t.SETTINGS      : connection_frame();
            H2Frame_t.PING          : connection_frame();
            H2Frame_t.GOAWAY        : connection_frame();
        }
        // WINDOW_UPDATE may name stream 0 or a stream: either is fine.
        const default_action = unknown_frame();
    }

    action protocol_error(bit<1> which) {
        protocolErrors.count(which);
        send_to_port(HOST_VPORT);
        exit;
    }

    apply {
        send_to_port(HOST_VPORT);
        if (hdr.preface.isValid()) {
            to_control();
            exit;
        }
        if (!hdr.frame.isValid()) {
            exit;
        }
        framesByType.count((bit<8>)hdr.frame.frameType & 0xf);
        meta.client = clientHash.get_hash({ hdr.ipv4.srcAddr });
        switch (frame_kind.apply().action_run) {
            stream_frame: {
                if (hdr.frame.streamId == 0) {
                    protocol_error(0);
                }
            }
            connection_frame: {
                if (hdr.frame.streamId != 0) {
                    protocol_error(1);
                }
                to_control();
                exit;
            }
            reset_frame: {
                if (hdr.frame.streamId == 0) {
                    protocol_error(0);
                }
                bit<32> seen = resets.read(meta.client);
                resets.write(meta.client, seen + 1);
            }
            unknown_frame: {
                if (hdr.frame.frameType == H2Frame_t.WINDOW_UPDATE && hdr.frame.streamId == 0) {
                    to_control();
                    exit;
                }
            }
        }
        bit<32> limit = resetThreshold.read(0);
        if (limit != 0 && resets.read(meta.client) > limit) {
            send_to_port(SCRUB_VPORT);
        } else {
            worker_queues.apply();
        }
    }
}

control H2Deparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(H2Parser(), H2Control(), H2Deparser()) main;
