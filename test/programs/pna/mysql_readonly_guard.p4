// A MySQL guard on the PNA NIC of a database replica: client connections
// (TCP port 3306) are classed by their source network as administrators,
// applications or read-only reporting clients. Each client packet starts
// with a 3-byte little-endian payload length and a sequence number; a
// command packet (sequence 0) then carries the command octet. For
// COM_QUERY the parser looks at the first six letters of the statement,
// whatever their case, to tell reads from writes. Read-only clients may
// not send writes, data-definition statements or COM_STMT_PREPARE; a
// refused statement is answered by nobody: it is dropped, counted for the
// client, and a client with too many refusals is shut out. Packets longer
// than one MySQL packet (16 MB - 1) and the handshake go to the host.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> MYSQL_PORT = 3306;
const PortId_t HOST = (PortId_t) 32w1;
const PortId_t NETWORK = (PortId_t) 32w0;
const bit<32> CLIENT_SLOTS = 1024;
const bit<16> MAX_REFUSALS = 3;

enum bit<8> command_t {
    QUIT = 0x01, INIT_DB = 0x02, QUERY = 0x03, FIELD_LIST = 0x04,
    PING = 0x0e, STMT_PREPARE = 0x16, STMT_EXECUTE = 0x17, STMT_CLOSE = 0x19
}

enum bit<2> trust_t { UNKNOWN = 0, READONLY = 1, APPLICATION = 2, ADMIN = 3 }

enum bit<3> verb_t { OTHER = 0, READ = 1, WRITE = 2, DDL = 3 }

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
header mysql_t { bit<24> lengthLe; bit<8> sequence; }
header mysql_command_t { command_t command; }

struct headers_t {
    ethernet_t      eth;
    ipv4_t          ipv4;
    tcp_t           tcp;
    mysql_t         mysql;
    mysql_command_t cmd;
}

struct metadata_t {
    verb_t  verb;
    trust_t trust;
    bit<32> slot;
}

// Upper-case letters: bit 5 of each octet is masked off.
const bit<48> CASE = 0xdfdfdfdfdfdf;

bit<24> from_le24(in bit<24> v) {
    return v[7:0] ++ v[15:8] ++ v[23:16];
}

bool either<T>(in T v, in T a, in T b) {
    return v == a || v == b;
}

parser MysqlParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.verb = verb_t.OTHER;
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
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort) {
            (5, MYSQL_PORT): mysql;
            default: accept;
        }
    }
    state mysql {
        pkt.extract(hdr.mysql);
        transition select(hdr.mysql.sequence) {
            0: command;
            default: accept;
        }
    }
    state command {
        pkt.extract(hdr.cmd);
        transition select(hdr.cmd.command) {
            command_t.QUERY: statement;
            default: accept;
        }
    }
    state statement {
        transition select(pkt.lookahead<bit<48>>()) {
            0x53454c454354 &&& CASE: read;    // SELECT
            0x53484f570000 &&& 0xdfdfdfdf0000: read;    // SHOW
            0x494e53455254 &&& CASE: write;   // INSERT
            0x555044415445 &&& CASE: write;   // UPDATE
            0x44454c455445 &&& CASE: write;   // DELETE
            0x5245504c4143 &&& CASE: write;   // REPLAC(E)
            0x44524f500000 &&& 0xdfdfdfdf0000: ddl;   // DROP
            0x414c54455200 &&& 0xdfdfdfdfdf00: ddl;   // ALTER
            0x435245415445 &&& CASE: ddl;     // CREATE
            0x5452554e4341 &&& CASE: ddl;     // TRUNCA(TE)
            default: accept;
        }
    }
    state read { meta.verb = verb_t.READ; transition accept; }
    state write { meta.verb = verb_t.WRITE; transition accept; }
    state ddl { meta.verb = verb_t.DDL; transition accept; }
}

control MysqlControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<32>>(CLIENT_SLOTS) refusals;
    Counter<bit<64>, bit<32>>(CLIENT_SLOTS, PNA_CounterType_t.PACKETS) refused;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) slot_hash;

    action set_trust(trust_t t) { meta.trust = t; }
    table clients {
        key = { hdr.ipv4.src: lpm; }
        actions = { set_trust; }
        const default_action = set_trust(trust_t.UNKNOWN);
        const entries = {
            0x0a000000 &&& 0xffffff00: set_trust(trust_t.ADMIN);
            0x0a010000 &&& 0xffff0000: set_trust(trust_t.APPLICATION);
            0x0a000000 &&& 0xff000000: set_trust(trust_t.READONLY);
        }
    }

    action allow() { send_to_port(HOST); }
    action refuse() { drop_packet(); }
    table policy {
        key = {
            meta.trust: exact;
            hdr.cmd.command: ternary;
            meta.verb: ternary;
        }
        actions = { allow; refuse; }
        const default_action = refuse();
        const entries = {
            (trust_t.ADMIN, _, _): allow();
            (trust_t.APPLICATION, _, verb_t.DDL): refuse();
            (trust_t.APPLICATION, _, _): allow();
            (trust_t.READONLY, command_t.QUERY, verb_t.READ): allow();
            (trust_t.READONLY, command_t.QUERY, _): refuse();
            (trust_t.READONLY, command_t.STMT_PREPARE, _): refuse();
            (trust_t.READONLY, _, _): allow();
        }
    }

    apply {
        if (!hdr.mysql.isValid()) {
            send_to_port(hdr.tcp.isValid() && hdr.tcp.srcPort == MYSQL_PORT ? NETWORK : HOST);
            exit;
        }
        // A client's continuation packets and the handshake: not classed.
        if (!hdr.cmd.isValid() || from_le24(hdr.mysql.lengthLe) == 0xffffff) {
            send_to_port(HOST);
            exit;
        }
        clients.apply();
        meta.slot = slot_hash.get_hash(32w0, { hdr.ipv4.src }, CLIENT_SLOTS);
        bit<16> count = refusals.read(meta.slot);
        if (count >= MAX_REFUSALS &&
            !either(hdr.cmd.command, command_t.QUIT, command_t.PING)) {
            drop_packet();
            exit;
        }
        switch (policy.apply().action_run) {
            refuse: {
                refused.count(meta.slot);
                refusals.write(meta.slot, count + 1);
            }
            default: { }
        }
    }
}

control MysqlDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.mysql);
        pkt.emit(hdr.cmd);
    }
}

PNA_NIC(MysqlParser(), MysqlControl(), MysqlDeparser()) main;
