// An OPC UA guard in front of a plant-floor server on the PNA NIC. OPC UA
// over TCP (port 4840) frames each message with a three-letter type, a chunk
// letter and a little-endian size. A client must say hello (HEL) before it
// opens a secure channel (OPN) and sends messages (MSG) on it: the NIC
// remembers the hello of each client connection in a Bloom filter of two
// register arrays, indexed by two hashes of the connection, and drops OPN
// and MSG chunks of connections it has not seen say hello, which stops
// injection into a connection taken over mid-stream. Sizes below the
// header's and hellos from clients outside the operators' networks are
// refused too; the message types are counted, and aborted chunks ('A') as
// well. TCP options are kept word by word in a header stack.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> PORT_OPCUA = 4840;

const bit<24> MSG_HEL = 0x48454c;   // "HEL"
const bit<24> MSG_OPN = 0x4f504e;   // "OPN"
const bit<24> MSG_MSG = 0x4d5347;   // "MSG"
const bit<24> MSG_CLO = 0x434c4f;   // "CLO"
const bit<8>  CHUNK_ABORT = 0x41;   // 'A'

const PortId_t SERVER_VPORT = (PortId_t) 32w2;
const PortId_t UPLINK_PORT = (PortId_t) 32w0;

error {
    ShortOpcUaMessage
}

enum bit<3> MsgKind {
    OTHER = 0,
    HELLO = 1,
    OPEN = 2,
    MESSAGE = 3,
    CLOSE = 4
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

header tcp_option_word_t {
    bit<32> word;
}

header opcua_t {
    bit<24> msgType;
    bit<8>  chunkType;
    bit<32> sizeLe;
}

struct headers_t {
    ethernet_t           ethernet;
    ipv4_t               ipv4;
    tcp_t                tcp;
    tcp_option_word_t[10] tcpOptions;
    opcua_t              opcua;
}

struct metadata_t {
    bit<4>  words;
    MsgKind kind;
}

bit<32> from_little_endian(in bit<32> x) {
    return x[7:0] ++ x[15:8] ++ x[23:16] ++ x[31:24];
}

parser OpcUaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.kind = MsgKind.OTHER;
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
        meta.words = hdr.tcp.dataOffset - 5;
        transition select(hdr.tcp.dataOffset) {
            0 .. 5: tcp_done;
            default: tcp_option;
        }
    }
    state tcp_option {
        pkt.extract(hdr.tcpOptions.next);
        meta.words = meta.words - 1;
        transition select(meta.words) {
            0: tcp_done;
            default: tcp_option;
        }
    }
    state tcp_done {
        bit<16> payload = hdr.ipv4.totalLen - 20 - ((bit<16>) hdr.tcp.dataOffset << 2);
        transition select(hdr.tcp.dstPort, hdr.tcp.srcPort, payload) {
            (_, _, 0 .. 7): accept;
            (PORT_OPCUA, _, _): parse_opcua;
            (_, PORT_OPCUA, _): parse_opcua;
            default: accept;
        }
    }
    state parse_opcua {
        pkt.extract(hdr.opcua);
        verify(from_little_endian(hdr.opcua.sizeLe) >= 8, error.ShortOpcUaMessage);
        transition select(hdr.opcua.msgType) {
            MSG_HEL: hello;
            MSG_OPN: open;
            MSG_MSG: message;
            MSG_CLO: close;
            default: accept;
        }
    }
    state hello { meta.kind = MsgKind.HELLO; transition accept; }
    state open { meta.kind = MsgKind.OPEN; transition accept; }
    state message { meta.kind = MsgKind.MESSAGE; transition accept; }
    state close { meta.kind = MsgKind.CLOSE; transition accept; }
}

control OpcUaGuard(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<1>, bit<14>>(16384) hello_seen_a;
    Register<bit<1>, bit<14>>(16384) hello_seen_b;
    Hash<bit<14>>(PNA_HashAlgorithm_t.CRC32) hash_a;
    Hash<bit<14>>(PNA_HashAlgorithm_t.CRC32) hash_b;
    Counter<bit<64>, MsgKind>(8, PNA_CounterType_t.PACKETS_AND_BYTES) by_kind;
    Counter<bit<64>, bit<1>>(2, PNA_CounterType_t.PACKETS) aborts;
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS) refusals;

    action operator_net() { }
    action foreign() { drop_packet(); }
    table operators {
        key = { hdr.ipv4.srcAddr : lpm @name("client"); }
        actions = { operator_net; foreign; }
        default_action = foreign();
        size = 64;
    }

    apply {
        if (istd.input_port == UPLINK_PORT) {
            send_to_port(SERVER_VPORT);
        } else {
            send_to_port(UPLINK_PORT);
        }
        if (!hdr.tcp.isValid()) {
            return;
        }
        if (istd.parser_error != error.NoError) {
            refusals.count(0);
            drop_packet();
            return;
        }
        if (!hdr.opcua.isValid() || istd.input_port != UPLINK_PORT) {
            // Answers of the server go out as they are.
            return;
        }
        by_kind.count(meta.kind);
        if (hdr.opcua.chunkType == CHUNK_ABORT) {
            aborts.count(0);
        }

        // The client's connection; the second hash reads it salted and in
        // another order, so that the two indexes are independent.
        bit<14> a = hash_a.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                      hdr.tcp.srcPort, hdr.tcp.dstPort });
        bit<14> b = hash_b.get_hash({ 8w0x5a, hdr.tcp.dstPort, hdr.tcp.srcPort,
                                      hdr.ipv4.dstAddr, hdr.ipv4.srcAddr });
        if (meta.kind == MsgKind.HELLO) {
            switch (operators.apply().action_run) {
                foreign: {
                    refusals.count(1);
                }
                operator_net: {
                    hello_seen_a.write(a, 1);
                    hello_seen_b.write(b, 1);
                }
            }
        } else if (meta.kind == MsgKind.OPEN || meta.kind == MsgKind.MESSAGE) {
            if (hello_seen_a.read(a) == 0 || hello_seen_b.read(b) == 0) {
                refusals.count(2);
                drop_packet();
            }
        }
    }
}

control OpcUaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.opcua);
    }
}

PNA_NIC(OpcUaParser(), OpcUaGuard(), OpcUaDeparser()) main;
