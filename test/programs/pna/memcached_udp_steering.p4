// A memcached front end on the PNA NIC of a cache server: UDP requests on
// port 11211 carry an 8-byte frame header and then either a text command
// ("get ", "gets", "set ", "delete"...) or a binary request (magic 0x80 and
// an opcode). The NIC steers each request to the worker that owns its key:
// the shard is a hash of the key's first eight bytes modulo the number of
// shards, and reads may also go to a replica core chosen by the
// controller. Multi-datagram requests, unknown commands and binary opcodes
// other than get, set and delete go to the slow path; the counters keep
// the mix of commands seen.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> MEMCACHED_PORT = 11211;
const bit<16> SHARDS = 8;
const PortId_t SLOW_PATH = (PortId_t) 32w0xfffffffe;

const bit<32> TXT_GET  = 0x67657420;   // "get "
const bit<32> TXT_GETS = 0x67657473;   // "gets"
const bit<32> TXT_SET  = 0x73657420;   // "set "
const bit<32> TXT_DELE = 0x64656c65;   // "dele"
const bit<8>  BIN_MAGIC = 0x80;

enum bit<3> command_t { UNKNOWN = 0, GET = 1, SET = 2, DELETE = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> csum; }
header mc_frame_t { bit<16> requestId; bit<16> seq; bit<16> count; bit<16> reserved; }
header text_verb_t { bit<32> verb; }
// "gets " and "delete " are longer than four bytes: the rest of the verb.
header text_pad_t { bit<8> pad; }
header text_pad3_t { bit<24> pad; }
header key_prefix_t { bit<64> bytes; }
header bin_request_t {
    bit<8>  magic; bit<8> opcode; bit<16> keyLen;
    bit<8>  extrasLen; bit<8> dataType; bit<16> vbucket;
    bit<32> bodyLen; bit<32> opaque; bit<64> cas;
}

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    udp_t         udp;
    mc_frame_t    frame;
    text_verb_t   verb;
    text_pad_t    pad1;
    text_pad3_t   pad3;
    bin_request_t bin;
    key_prefix_t  key;
}

struct metadata_t {
    command_t command;
    bit<16>   shard;
}

parser McParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.command = command_t.UNKNOWN;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            MEMCACHED_PORT: frame;
            default: accept;
        }
    }
    state frame {
        pkt.extract(hdr.frame);
        // Only single-datagram requests are parsed further.
        transition select(hdr.frame.seq, hdr.frame.count, pkt.lookahead<bit<8>>()) {
            (0, 1, BIN_MAGIC): binary;
            (0, 1, _): text;
            default: accept;
        }
    }
    state text {
        pkt.extract(hdr.verb);
        transition select(hdr.verb.verb) {
            TXT_GET: get_key;
            TXT_GETS: gets;
            TXT_SET: set_key;
            TXT_DELE: delete;
            default: accept;
        }
    }
    state gets { pkt.extract(hdr.pad1); transition get_key; }
    state get_key { meta.command = command_t.GET; transition key; }
    state set_key { meta.command = command_t.SET; transition key; }
    state delete {
        pkt.extract(hdr.pad3);
        meta.command = command_t.DELETE;
        transition key;
    }
    state binary {
        pkt.extract(hdr.bin);
        transition select(hdr.bin.opcode, hdr.bin.extrasLen) {
            (0x00, 0): bin_get;
            (0x01, 8): bin_set;
            (0x04, 0): bin_delete;
            default: accept;
        }
    }
    state bin_get { meta.command = command_t.GET; transition bin_key; }
    state bin_set {
        // The flags and expiry come before the key.
        pkt.advance(64);
        meta.command = command_t.SET;
        transition bin_key;
    }
    state bin_delete { meta.command = command_t.DELETE; transition bin_key; }
    state bin_key {
        transition select(hdr.bin.keyLen) {
            0 .. 7: accept;
            default: key;
        }
    }
    state key { pkt.extract(hdr.key); transition accept; }
}

control McControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) key_hash;
    Counter<bit<64>, command_t>(8, PNA_CounterType_t.PACKETS_AND_BYTES) commands;

    action slow_path() { send_to_port(SLOW_PATH); }
    action worker(PortId_t p) { send_to_port(p); }
    table shards {
        key = {
            meta.shard: exact;
            meta.command: exact;
            hdr.ipv4.src: ternary @name("client");
        }
        actions = { worker; slow_path; }
        const default_action = slow_path();
        size = 256;
    }

    apply {
        if (!hdr.frame.isValid()) {
            slow_path();
            exit;
        }
        commands.count(meta.command);
        if (meta.command == command_t.UNKNOWN || !hdr.key.isValid()) {
            slow_path();
            exit;
        }
        meta.shard = key_hash.get_hash(16w0, {hdr.key.bytes}, SHARDS);
        shards.apply();
    }
}

control McDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.frame);
        pkt.emit(hdr.verb);
        pkt.emit(hdr.pad1);
        pkt.emit(hdr.pad3);
        pkt.emit(hdr.bin);
        pkt.emit(hdr.key);
    }
}

PNA_NIC(McParser(), McControl(), McDeparser()) main;
