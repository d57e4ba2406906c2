// The NIC in front of a pool of RTSP media servers (cameras' recorders and
// video-on-demand). Clients keep one TCP connection to port 554 per
// session; the NIC reads the method at the start of each request (as ASCII,
// by lookahead: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN,
// GET_PARAMETER, ANNOUNCE, RECORD) or the '$' of a frame interleaved on the
// connection (channel, length, then RTP or RTCP). A connection is pinned to
// one server of the pool its address block uses, by a hash of the
// connection; publishing (ANNOUNCE, RECORD, and the media frames of even
// channels a client sends) is allowed only to the blocks the controller
// marks as cameras; DESCRIBE, which makes a server read a whole media
// description, goes through a meter per block. Requests that start with
// no method the NIC knows, and segments without a request start (the rest
// of a long request), follow the connection's pin.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> RTSP_PORT = 554;
const PortId_t UPLINK_PORT = (PortId_t)32w0;

enum bit<4> Method_t {
    NONE          = 0,
    OPTIONS       = 1,
    DESCRIBE      = 2,
    SETUP         = 3,
    PLAY          = 4,
    PAUSE         = 5,
    TEARDOWN      = 6,
    GET_PARAMETER = 7,
    ANNOUNCE      = 8,
    RECORD        = 9,
    INTERLEAVED   = 15
}

enum bit<1> ClientKind_t {
    VIEWER = 0,
    CAMERA = 1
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
    varbit<320> options;
}

header interleaved_t {
    bit<8>  magic;
    bit<8>  channel;
    bit<16> length;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcp_options;
    interleaved_t frame;
}

struct metadata_t {
    Method_t method;
}

parser RtspParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.HeaderTooShort);
        pkt.extract(hdr.tcp_options, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.dstPort, hdr.ipv4.totalLen - 20 - ((bit<16>)hdr.tcp.dataOffset << 2)) {
            (RTSP_PORT, 0 .. 7): accept;
            (RTSP_PORT, _): parse_method;
            default: accept;
        }
    }
    // The method's first letters and the space after it. A payload shorter
    // than eight bytes is no request start.
    state parse_method {
        transition select(pkt.lookahead<bit<64>>()) {
            0x4f5054494f4e5320: options;                        // "OPTIONS "
            0x4445534352494245: describe;                       // "DESCRIBE"
            0x5345545550200000 &&& 0xffffffffffff0000: setup;   // "SETUP "
            0x504c415920000000 &&& 0xffffffffff000000: play;    // "PLAY "
            0x5041555345200000 &&& 0xffffffffffff0000: pause;   // "PAUSE "
            0x54454152444f574e: teardown;                       // "TEARDOWN"
            0x4745545f50415241: get_parameter;                  // "GET_PARA"
            0x414e4e4f554e4345: announce;                       // "ANNOUNCE"
            0x5245434f52442000 &&& 0xffffffffffffff00: record;  // "RECORD "
            0x2400000000000000 &&& 0xff00000000000000: interleaved;
            default: accept;
        }
    }
    state options       { meta.method = Method_t.OPTIONS;       transition accept; }
    state describe      { meta.method = Method_t.DESCRIBE;      transition accept; }
    state setup         { meta.method = Method_t.SETUP;         transition accept; }
    state play          { meta.method = Method_t.PLAY;          transition accept; }
    state pause         { meta.method = Method_t.PAUSE;         transition accept; }
    state teardown      { meta.method = Method_t.TEARDOWN;      transition accept; }
    state get_parameter { meta.method = Method_t.GET_PARAMETER; transition accept; }
    state announce      { meta.method = Method_t.ANNOUNCE;      transition accept; }
    state record        { meta.method = Method_t.RECORD;        transition accept; }
    state interleaved {
        pkt.extract(hdr.frame);
        meta.method = Method_t.INTERLEAVED;
        transition accept;
    }
}

control RtspControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) pin_hash;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) describe_rate;
    Counter<bit<64>, bit<4>>(16, PNA_CounterType_t.PACKETS_AND_BYTES) methods;

    bit<32>      pool_base = 0;
    bit<32>      pool_size = 1;
    ClientKind_t kind = ClientKind_t.VIEWER;
    bit<8>       block = 0;

    action drop() {
        drop_packet();
    }
    action client_block(bit<32> base, bit<32> size, ClientKind_t k, bit<8> idx) {
        pool_base = base;
        pool_size = size;
        kind = k;
        block = idx;
    }
    table clients {
        key = { hdr.ipv4.srcAddr : lpm @name("client"); }
        actions = { client_block; drop; }
        const default_action = drop();
        size = 1024;
    }

    apply {
        if (!hdr.tcp.isValid() || hdr.tcp.dstPort != RTSP_PORT) {
            // Servers' replies and everything else go out.
            send_to_port(UPLINK_PORT);
            return;
        }
        if (clients.apply().miss) {
            return;
        }
        methods.count((bit<4>)meta.method);
        bool publishing = meta.method == Method_t.ANNOUNCE || meta.method == Method_t.RECORD ||
                          (meta.method == Method_t.INTERLEAVED && hdr.frame.channel[0:0] == 0);
        if (publishing && kind != ClientKind_t.CAMERA) {
            drop();
            return;
        }
        if (meta.method == Method_t.DESCRIBE &&
            describe_rate.execute(block) == PNA_MeterColor_t.RED) {
            drop();
            return;
        }
        bit<32> server = pin_hash.get_hash(pool_base,
            { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.tcp.srcPort }, pool_size);
        send_to_port((PortId_t)server);
    }
}

control RtspDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_options);
        pkt.emit(hdr.frame);
    }
}

PNA_NIC(RtspParser(), RtspControl(), RtspDeparser()) main;
