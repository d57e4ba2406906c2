// A Cassandra front end on the PNA NIC of a database node: client
// requests in the CQL native protocol (TCP port 9042) carry a 9-byte frame
// header (version with the response bit, flags, stream id, opcode, body
// length). EXECUTE requests name a prepared statement by its id, and the
// node keeps each statement's plan on one core: they are steered by a hash
// of the id's first eight bytes. QUERY and PREPARE requests go to the
// coordinator cores by a hash of the stream id and the client; BATCH
// requests are policed per client; connection set-up (STARTUP, OPTIONS,
// AUTH_RESPONSE, REGISTER) goes to the control core. Compressed or traced
// frames, protocol versions other than 3 to 5 and anything the NIC cannot
// read go to the slow path; responses from the node leave by the network
// port. Requests are counted by opcode.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> CQL_PORT = 9042;
const PortId_t SLOW_PATH = (PortId_t) 32w0xfffffffe;
const PortId_t CONTROL_CORE = (PortId_t) 32w1;
const PortId_t NETWORK = (PortId_t) 32w0;

enum bit<8> cql_opcode_t {
    ERROR = 0x00, STARTUP = 0x01, READY = 0x02, AUTHENTICATE = 0x03,
    OPTIONS = 0x05, SUPPORTED = 0x06, QUERY = 0x07, RESULT = 0x08,
    PREPARE = 0x09, EXECUTE = 0x0a, REGISTER = 0x0b, EVENT = 0x0c,
    BATCH = 0x0d, AUTH_CHALLENGE = 0x0e, AUTH_RESPONSE = 0x0f,
    AUTH_SUCCESS = 0x10
}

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
header cql_frame_t {
    bit<1> response; bit<7> version;
    bit<4> flagsRsvd; bit<1> warning; bit<1> customPayload; bit<1> tracing; bit<1> compressed;
    bit<16> stream; cql_opcode_t opcode; bit<32> length;
}
// [short bytes]: the length of the statement id, then its first octets.
header prepared_id_t { bit<16> length; bit<64> head; }

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    tcp_t         tcp;
    cql_frame_t   cql;
    prepared_id_t prepared;
}

struct metadata_t {
    bit<32> core;
}

parser CqlParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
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
        // Frames are read only when no TCP option comes first.
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort, hdr.tcp.srcPort) {
            (5, CQL_PORT, _): cql;
            (5, _, CQL_PORT): cql;
            default: accept;
        }
    }
    state cql {
        pkt.extract(hdr.cql);
        transition select(hdr.cql.response, hdr.cql.compressed, hdr.cql.opcode) {
            (0, 0, cql_opcode_t.EXECUTE): prepared;
            default: accept;
        }
    }
    state prepared {
        pkt.extract(hdr.prepared);
        transition accept;
    }
}

// Picks one of `cores` cores, from `first` on, by a hash of the data.
control CorePicker(in bit<64> data, in bit<32> client, inout metadata_t meta)
                  (bit<32> first, bit<32> cores) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) h;
    apply {
        meta.core = first + h.get_hash(32w0, { data, client }, cores);
    }
}

control CqlControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(32, PNA_CounterType_t.PACKETS_AND_BYTES) by_opcode;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) batch_meter;
    CorePicker(8, 8) statement_cores;
    CorePicker(16, 4) coordinator_cores;

    action slow_path() { send_to_port(SLOW_PATH); }
    action control_core() { send_to_port(CONTROL_CORE); }
    action by_statement() { }
    action by_stream() { }
    action police_batch() { }

    table requests {
        key = {
            hdr.cql.version: range;
            hdr.cql.flagsRsvd: ternary;
            hdr.cql.tracing: ternary;
            hdr.cql.compressed: ternary;
            hdr.cql.opcode: ternary;
        }
        actions = { slow_path; control_core; by_statement; by_stream; police_batch; }
        const default_action = slow_path();
        // The controller adds the pools' own entries under these.
        entries = {
            // Versions and flags the NIC does not read come first.
            priority = 190: (0 .. 2, _, _, _, _): slow_path();
            priority = 180: (6 .. 127, _, _, _, _): slow_path();
            priority = 170: (_, _, 1, _, _): slow_path();
            priority = 160: (_, _, _, 1, _): slow_path();
            priority = 150: (_, 0, _, _, cql_opcode_t.EXECUTE): by_statement();
            priority = 140: (_, 0, _, _, cql_opcode_t.QUERY): by_stream();
            priority = 130: (_, 0, _, _, cql_opcode_t.PREPARE): by_stream();
            priority = 120: (_, 0, _, _, cql_opcode_t.BATCH): police_batch();
            priority = 110: (_, 0, _, _, cql_opcode_t.STARTUP): control_core();
            priority = 100: (_, 0, _, _, cql_opcode_t.OPTIONS): control_core();
            priority = 90: (_, 0, _, _, cql_opcode_t.AUTH_RESPONSE): control_core();
            priority = 80: (_, 0, _, _, cql_opcode_t.REGISTER): control_core();
        }
    }

    apply {
        if (!hdr.cql.isValid()) {
            send_to_port(NETWORK);
            exit;
        }
        if (hdr.cql.response == 1) {
            send_to_port(NETWORK);
            exit;
        }
        by_opcode.count((bit<8>) hdr.cql.opcode);
        switch (requests.apply().action_run) {
            by_statement: {
                if (hdr.prepared.isValid() && hdr.prepared.length >= 8) {
                    statement_cores.apply(hdr.prepared.head, 0, meta);
                    send_to_port((PortId_t) meta.core);
                } else {
                    slow_path();
                }
            }
            by_stream: {
                coordinator_cores.apply((bit<64>) hdr.cql.stream, hdr.ipv4.src, meta);
                send_to_port((PortId_t) meta.core);
            }
            police_batch: {
                PNA_MeterColor_t c = batch_meter.execute(hdr.ipv4.src[7:0]);
                if (c == PNA_MeterColor_t.RED) {
                    drop_packet();
                } else {
                    send_to_port(CONTROL_CORE);
                }
            }
            default: { }
        }
    }
}

control CqlDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.cql);
        pkt.emit(hdr.prepared);
    }
}

PNA_NIC(CqlParser(), CqlControl(), CqlDeparser()) main;
