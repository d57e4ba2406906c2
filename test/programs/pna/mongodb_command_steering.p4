// Read/write splitting for a MongoDB replica-set member's NIC. Clients
// send OP_MSG messages whose body document begins with the command name:
// reads (find, aggregate, getMore, count) go to the queues of the
// secondary-read workers, spread by client; writes (insert, update,
// delete) to the primary's queue, metered per client, and a client over
// its write rate is sent to the throttling queue; handshakes (hello,
// isMaster) and the rest go to the general queue. The wire header is
// little-endian and is read as such; a message whose length is not what
// the segment holds (a message split over segments, or several in one)
// is left to the general queue, as are the legacy opcodes, which are
// counted: they show a driver the cluster no longer supports.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> MONGODB_PORT = 27017;
const bit<32> OP_MSG = 2013;
const bit<32> OP_COMPRESSED = 2012;
const PortId_t GENERAL_VPORT  = (PortId_t)32w0x400;
const PortId_t PRIMARY_VPORT  = (PortId_t)32w0x401;
const PortId_t THROTTLE_VPORT = (PortId_t)32w0x402;

enum bit<4> Command_t {
    OTHER     = 0,
    FIND      = 1,
    AGGREGATE = 2,
    GET_MORE  = 3,
    COUNT     = 4,
    INSERT    = 5,
    UPDATE    = 6,
    DELETE    = 7,
    HELLO     = 8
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

// All four fields little-endian.
header mongo_wire_t {
    bit<32> messageLength;
    bit<32> requestId;
    bit<32> responseTo;
    bit<32> opCode;
}

header op_msg_t {
    bit<32> flagBits;
    bit<8>  sectionKind;
}

// The body document's length (little-endian) and its first element's type.
header bson_start_t {
    bit<32> length;
    bit<8>  firstType;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcpOptions;
    mongo_wire_t  wire;
    op_msg_t      msg;
    bson_start_t  body;
}

struct metadata_t {
    Command_t command;
    bit<16>   payloadLen;
    bit<8>    client;
}

bit<32> from_le32(in bit<32> v) {
    return v[7:0] ++ v[15:8] ++ v[23:16] ++ v[31:24];
}

parser MongoParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.command = Command_t.OTHER;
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
        pkt.extract(hdr.tcpOptions, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        meta.payloadLen = hdr.ipv4.totalLen - 20 - ((bit<16>)hdr.tcp.dataOffset << 2);
        transition select(hdr.tcp.dstPort, meta.payloadLen) {
            (MONGODB_PORT, 0 .. 15): accept;
            (MONGODB_PORT, _): parse_wire;
            default: accept;
        }
    }
    state parse_wire {
        pkt.extract(hdr.wire);
        transition select(from_le32(hdr.wire.opCode), meta.payloadLen) {
            // The wire header, the flags, the section kind, the body's
            // length and type, and eight bytes of the name.
            (OP_MSG, 30 .. 0xffff): parse_msg;
            default: accept;
        }
    }
    state parse_msg {
        pkt.extract(hdr.msg);
        transition select(hdr.msg.sectionKind) {
            0: parse_body;
            default: accept;
        }
    }
    state parse_body {
        pkt.extract(hdr.body);
        // The command name, a C string, as its first (up to) eight bytes.
        transition select(pkt.lookahead<bit<64>>()) {
            64w0x66696e6400000000 &&& 64w0xffffffffff000000: is_find;       // "find\0"
            64w0x6167677265676174: is_aggregate;                            // "aggregat"
            64w0x6765744d6f726500: is_get_more;                             // "getMore\0"
            64w0x636f756e74000000 &&& 64w0xffffffffffff0000: is_count;      // "count\0"
            64w0x696e736572740000 &&& 64w0xffffffffffffff00: is_insert;     // "insert\0"
            64w0x7570646174650000 &&& 64w0xffffffffffffff00: is_update;     // "update\0"
            64w0x64656c6574650000 &&& 64w0xffffffffffffff00: is_delete;     // "delete\0"
            64w0x68656c6c6f000000 &&& 64w0xffffffffffff0000: is_hello;      // "hello\0"
            64w0x69734d6173746572: is_hello;                                // "isMaster"
            default: accept;
        }
    }
    state is_find      { meta.command = Command_t.FIND;      transition accept; }
    state is_aggregate { meta.command = Command_t.AGGREGATE; transition accept; }
    state is_get_more  { meta.command = Command_t.GET_MORE;  transition accept; }
    state is_count     { meta.command = Command_t.COUNT;     transition accept; }
    state is_insert    { meta.command = Command_t.INSERT;    transition accept; }
    state is_update    { meta.command = Command_t.UPDATE;    transition accept; }
    state is_delete    { meta.command = Command_t.DELETE;    transition accept; }
    state is_hello     { meta.command = Command_t.HELLO;     transition accept; }
}

control MongoControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) writeRate;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS_AND_BYTES) legacy;
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC32) clientHash;
    ActionProfile(32) readWorkers;

    action to_worker(PortId_t vport) {
        send_to_port(vport);
    }
    table read_workers {
        key = {
            meta.client : exact;
        }
        actions = { to_worker; }
        pna_implementation = readWorkers;
        size = 256;
    }

    apply {
        send_to_port(GENERAL_VPORT);
        if (!hdr.wire.isValid()) {
            exit;
        }
        bit<32> op = from_le32(hdr.wire.opCode);
        if (op != OP_MSG && op != OP_COMPRESSED) {
            legacy.count(0);
            exit;
        }
        if (from_le32(hdr.wire.messageLength) != (bit<32>)meta.payloadLen) {
            exit;
        }
        meta.client = clientHash.get_hash({ hdr.ipv4.srcAddr, hdr.tcp.srcPort });
        switch (meta.command) {
            Command_t.FIND:
            Command_t.AGGREGATE:
            Command_t.GET_MORE:
            Command_t.COUNT: {
                read_workers.apply();
            }
            Command_t.INSERT:
            Command_t.UPDATE:
            Command_t.DELETE: {
                if (writeRate.execute(meta.client) == PNA_MeterColor_t.RED) {
                    send_to_port(THROTTLE_VPORT);
                } else {
                    send_to_port(PRIMARY_VPORT);
                }
            }
            default: {
            }
        }
    }
}

control MongoDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(MongoParser(), MongoControl(), MongoDeparser()) main;
