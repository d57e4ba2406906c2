// Command-aware steering for a Redis host, on its PNA NIC. Requests reach TCP
// port 6379 as RESP arrays of bulk strings; the parser reads the first
// element (the command, of up to eight letters, through a header union by its
// length) and, for the commands that name one, the key. Commands are classed
// by a table on their length and upper-cased name: reads are spread over the
// replica vports by a hash of the key, so that one key's reads stay on one
// replica's cache; writes go to the primary, metered per client (over the
// rate, to the control plane); administrative commands (CONFIG, FLUSHALL,
// DEBUG, ...) from anywhere but the operators' network go to the control
// plane. Anything the parser cannot read (inline commands, pipelined or split
// requests) goes to the primary, which handles everything.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> REDIS_PORT = 6379;

const PortId_t PRIMARY_PORT = (PortId_t) 1;
const PortId_t NET_PORT     = (PortId_t) 0;
const PortId_t CPU_PORT     = (PortId_t) 0xfffffffd;
const bit<32>  FIRST_REPLICA = 2;
const bit<32>  REPLICAS = 4;

const bit<16> CRLF = 0x0d0a;

// Letters only: clearing bit 5 of each byte upper-cases them.
const bit<64> UPPER_MASK = 0xdfdfdfdfdfdfdfdf;

enum bit<8> cmd_class_t {
    UNKNOWN = 0,
    READ    = 1,
    WRITE   = 2,
    ADMIN   = 3
}

error {
    NotResp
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

// "*N\r\n" with one digit.
header resp_array_t {
    bit<8>  star;
    bit<8>  count;
    bit<16> crlf;
}

// "$L\r\n" with one digit.
header resp_bulk_len_t {
    bit<8>  dollar;
    bit<8>  len;
    bit<16> crlf;
}

header name3_t { bit<24> name; bit<16> crlf; }
header name4_t { bit<32> name; bit<16> crlf; }
header name5_t { bit<40> name; bit<16> crlf; }
header name6_t { bit<48> name; bit<16> crlf; }
header name7_t { bit<56> name; bit<16> crlf; }
header name8_t { bit<64> name; bit<16> crlf; }

header_union command_u {
    name3_t n3;
    name4_t n4;
    name5_t n5;
    name6_t n6;
    name7_t n7;
    name8_t n8;
}

header resp_key_t {
    varbit<72> key;
}

struct headers_t {
    ethernet_t      ethernet;
    ipv4_t          ipv4;
    tcp_t           tcp;
    tcp_options_t   tcpOptions;
    resp_array_t    array;
    resp_bulk_len_t cmdLen;
    command_u       command;
    resp_bulk_len_t keyLen;
    resp_key_t      key;
}

struct metadata_t {
    bit<64>     name;
    bit<8>      name_len;
    cmd_class_t cls;
}

parser RespParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        pkt.extract(hdr.tcpOptions, (bit<32>) (hdr.tcp.dataOffset - 5) * 32);
        transition select(hdr.tcp.dstPort, pkt.lookahead<bit<8>>()) {
            (REDIS_PORT, 0x2a): parse_array;   // '*'
            default: accept;
        }
    }
    state parse_array {
        pkt.extract(hdr.array);
        transition select(hdr.array.count, hdr.array.crlf, pkt.lookahead<bit<8>>()) {
            (0x31 .. 0x39, CRLF, 0x24): parse_command_length;
            default: not_resp;
        }
    }
    state not_resp {
        verify(false, error.NotResp);
        transition accept;
    }
    state parse_command_length {
        pkt.extract(hdr.cmdLen);
        meta.name_len = hdr.cmdLen.len - 0x30;
        transition select(hdr.cmdLen.len, hdr.cmdLen.crlf) {
            (0x33, CRLF): parse_n3;
            (0x34, CRLF): parse_n4;
            (0x35, CRLF): parse_n5;
            (0x36, CRLF): parse_n6;
            (0x37, CRLF): parse_n7;
            (0x38, CRLF): parse_n8;
            default: accept;
        }
    }
    state parse_n3 {
        pkt.extract(hdr.command.n3);
        meta.name = (bit<64>) hdr.command.n3.name;
        transition select(hdr.command.n3.crlf) { CRLF: maybe_key; default: not_resp; }
    }
    state parse_n4 {
        pkt.extract(hdr.command.n4);
        meta.name = (bit<64>) hdr.command.n4.name;
        transition select(hdr.command.n4.crlf) { CRLF: maybe_key; default: not_resp; }
    }
    state parse_n5 {
        pkt.extract(hdr.command.n5);
        meta.name = (bit<64>) hdr.command.n5.name;
        transition select(hdr.command.n5.crlf) { CRLF: maybe_key; default: not_resp; }
    }
    state parse_n6 {
        pkt.extract(hdr.command.n6);
        meta.name = (bit<64>) hdr.command.n6.name;
        transition select(hdr.command.n6.crlf) { CRLF: maybe_key; default: not_resp; }
    }
    state parse_n7 {
        pkt.extract(hdr.command.n7);
        meta.name = (bit<64>) hdr.command.n7.name;
        transition select(hdr.command.n7.crlf) { CRLF: maybe_key; default: not_resp; }
    }
    state parse_n8 {
        pkt.extract(hdr.command.n8);
        meta.name = hdr.command.n8.name;
        transition select(hdr.command.n8.crlf) { CRLF: maybe_key; default: not_resp; }
    }
    // A key of one to nine bytes after the command, when the array has
    // more than the command and the next element is a bulk string.
    state maybe_key {
        transition select(hdr.array.count, pkt.lookahead<bit<32>>()) {
            (0x31, _): accept;
            (_, 0x24310d0a &&& 0xfff0ffff): parse_key;
            default: accept;
        }
    }
    state parse_key {
        pkt.extract(hdr.keyLen);
        transition select(hdr.keyLen.len) {
            0x31 .. 0x39: parse_key_bytes;
            default: accept;
        }
    }
    state parse_key_bytes {
        pkt.extract(hdr.key, (bit<32>) (hdr.keyLen.len - 0x30) * 8);
        transition accept;
    }
}

control RespControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) key_hash;
    Meter<bit<8>>(256, PNA_MeterType_t.PACKETS) write_meter;
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC32) client_hash;
    Register<bit<32>, bit<8>>(4) per_class;

    action classify(cmd_class_t cls) {
        meta.cls = cls;
    }

    table commands {
        key = {
            meta.name_len : exact @name("length");
            meta.name     : exact @name("name");
        }
        actions = { classify; }
        const entries = {
            (3, 0x474554)             : classify(cmd_class_t.READ);   // GET
            (3, 0x534554)             : classify(cmd_class_t.WRITE);  // SET
            (3, 0x44454c)             : classify(cmd_class_t.WRITE);  // DEL
            (4, 0x4d474554)           : classify(cmd_class_t.READ);   // MGET
            (4, 0x48474554)           : classify(cmd_class_t.READ);   // HGET
            (4, 0x48534554)           : classify(cmd_class_t.WRITE);  // HSET
            (4, 0x494e4352)           : classify(cmd_class_t.WRITE);  // INCR
            (4, 0x4b455953)           : classify(cmd_class_t.ADMIN);  // KEYS
            (6, 0x434f4e464947)       : classify(cmd_class_t.ADMIN);  // CONFIG
            (6, 0x455849535453)       : classify(cmd_class_t.READ);   // EXISTS
            (5, 0x4445425547)         : classify(cmd_class_t.ADMIN);  // DEBUG
            (6, 16w0 ++ 24w0x535452 ++ 24w0x4c454e) : classify(cmd_class_t.READ); // STRLEN
            (8, 0x464c555348414c4c)   : classify(cmd_class_t.ADMIN);  // FLUSHALL
        }
        const default_action = classify(cmd_class_t.UNKNOWN);
    }

    // The operators' networks, where administrative commands may come from.
    table operators {
        key = {
            hdr.ipv4.srcAddr : lpm;
        }
        actions = { NoAction; }
        size = 64;
    }

    apply {
        if (istd.input_port != NET_PORT) {
            send_to_port(NET_PORT);
            return;
        }
        send_to_port(PRIMARY_PORT);
        if (!hdr.command.n3.isValid() && !hdr.command.n4.isValid() &&
            !hdr.command.n5.isValid() && !hdr.command.n6.isValid() &&
            !hdr.command.n7.isValid() && !hdr.command.n8.isValid()) {
            return;
        }
        // The name's bytes are at the bottom; the mask's top bytes clear
        // nothing that is set.
        meta.name = meta.name & UPPER_MASK;
        commands.apply();
        per_class.write((bit<8>) meta.cls, per_class.read((bit<8>) meta.cls) + 1);
        if (meta.cls == cmd_class_t.READ) {
            if (hdr.key.isValid()) {
                bit<32> replica = key_hash.get_hash(FIRST_REPLICA, {hdr.key}, REPLICAS);
                send_to_port((PortId_t) replica);
            }
        } else if (meta.cls == cmd_class_t.WRITE) {
            bit<8> client = client_hash.get_hash({hdr.ipv4.srcAddr});
            if (write_meter.execute(client) == PNA_MeterColor_t.RED) {
                send_to_port(CPU_PORT);
            }
        } else if (meta.cls == cmd_class_t.ADMIN) {
            if (!operators.apply().hit) {
                send_to_port(CPU_PORT);
            }
        }
    }
}

control RespDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.array);
        pkt.emit(hdr.cmdLen);
        pkt.emit(hdr.command);
        pkt.emit(hdr.keyLen);
        pkt.emit(hdr.key);
    }
}

PNA_NIC(RespParser(), RespControl(), RespDeparser()) main;
