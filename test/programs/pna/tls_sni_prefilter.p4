// A TLS server-name pre-filter on a web front end's NIC. The first packet
// of a TLS session carries the ClientHello, and in it the server name the
// client asks for. The parser walks the ClientHello up to its first
// extension, skipping the session id, cipher suites and compression
// methods by their lengths, and when that extension is the server name it
// reads the name's first sixteen bytes and its length at their fixed
// offsets after the name's own header. The filter's rules, in priority
// order, match the name's leading bytes and its length and say which
// backend pool serves it, or that the name is refused; a ClientHello that
// does not put the name first goes to the host's full parser. Only the
// ClientHello is looked at: the rest of the session passes through.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> TLS_PORT = 443;
const bit<8>  TLS_HANDSHAKE = 22;
const bit<8>  HS_CLIENT_HELLO = 1;
const bit<16> EXT_SERVER_NAME = 0;

const PortId_t FULL_PARSER = (PortId_t) 32w0xfffffffd;

error {
    TlsSessionId,
    TlsNameType
}

enum bit<8> SniAction {
    PASS    = 0,
    STEER   = 1,
    REFUSE  = 2,
    INSPECT = 3
}

header ethernet_t {
    bit<48> dst;
    bit<48> src;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> id;
    bit<3>  flags;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seq;
    bit<32> ack;
    bit<4>  dataOffset;
    bit<4>  reserved;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgent;
}

header tls_record_t {
    bit<8>  contentType;
    bit<16> version;
    bit<16> length;
}

// Handshake header, client version and random, and the session id length.
header client_hello_t {
    bit<8>   hsType;
    bit<24>  hsLength;
    bit<16>  clientVersion;
    bit<256> random;
    bit<8>   sessionIdLen;
}

// The parts the filter does not read are kept whole, so that the packet
// leaves as it came.
header ip_options_t {
    varbit<320> data;
}

header tcp_options_t {
    varbit<320> data;
}

header session_id_t {
    varbit<256> id;
}

header suites_t {
    varbit<4096> suites;
}

header compression_t {
    varbit<2040> methods;
}

header length16_t {
    bit<16> len;
}

header length8_t {
    bit<8> len;
}

header extension_t {
    bit<16> extType;
    bit<16> extLen;
}

// server_name list length, the name type, the name length and the first
// bytes of the name.
header server_name_t {
    bit<16>  listLen;
    bit<8>   nameType;
    bit<16>  nameLen;
    bit<128> prefix;
}

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    ip_options_t   ipOptions;
    tcp_t          tcp;
    tcp_options_t  tcpOptions;
    tls_record_t   record;
    client_hello_t hello;
    session_id_t   sessionId;
    length16_t     suitesLen;
    suites_t       suites;
    length8_t      compressionLen;
    compression_t  compression;
    length16_t     extensionsLen;
    extension_t    firstExt;
    server_name_t  sni;
}

struct metadata_t {
    SniAction verdict;
    bit<16>   pool;
}

parser SniParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        pkt.extract(hdr.ipOptions, ((bit<32>) hdr.ipv4.ihl - 5) * 32);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcpOptions, ((bit<32>) hdr.tcp.dataOffset - 5) << 5);
        transition select(hdr.tcp.dstPort, pkt.lookahead<bit<8>>()) {
            (TLS_PORT, TLS_HANDSHAKE): parse_record;
            default: accept;
        }
    }
    state parse_record {
        pkt.extract(hdr.record);
        transition select(pkt.lookahead<bit<8>>()) {
            HS_CLIENT_HELLO: parse_hello;
            default: accept;
        }
    }
    state parse_hello {
        pkt.extract(hdr.hello);
        verify(hdr.hello.sessionIdLen <= 32, error.TlsSessionId);
        pkt.extract(hdr.sessionId, (bit<32>) hdr.hello.sessionIdLen << 3);
        pkt.extract(hdr.suitesLen);
        pkt.extract(hdr.suites, (bit<32>) hdr.suitesLen.len * 8);
        pkt.extract(hdr.compressionLen);
        pkt.extract(hdr.compression, (bit<32>) hdr.compressionLen.len * 8);
        pkt.extract(hdr.extensionsLen);
        pkt.extract(hdr.firstExt);
        transition select(hdr.firstExt.extType) {
            EXT_SERVER_NAME: parse_sni;
            default: accept;
        }
    }
    state parse_sni {
        // A name shorter than the prefix still fills it with what follows;
        // the rules look at the length too.
        server_name_t sni = pkt.lookahead<server_name_t>();
        verify(sni.nameType == 0, error.TlsNameType);
        pkt.extract(hdr.sni);
        transition accept;
    }
}

// The bytes of a prefix that belong to the name, the rest zeroed.
bit<128> name_bytes(in bit<128> prefix, in bit<16> nameLen) {
    if (nameLen >= 16) {
        return prefix;
    }
    bit<8> keep = (bit<8>) nameLen << 3;
    bit<128> mask = ~128w0;
    mask = mask << (8w128 - keep);
    return prefix & mask;
}

control SniControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) ruleHits;
    bit<128> name = 0;
    Counter<bit<64>, bit<8>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;

    action steer(bit<16> pool) {
        ruleHits.count();
        meta.verdict = SniAction.STEER;
        meta.pool = pool;
    }
    action refuse() {
        ruleHits.count();
        meta.verdict = SniAction.REFUSE;
    }
    action inspect() {
        ruleHits.count();
        meta.verdict = SniAction.INSPECT;
    }
    table sni_rules {
        key = {
            name            : ternary @name("name_prefix");
            hdr.sni.nameLen : range @name("name_len");
        }
        actions = { steer; refuse; inspect; }
        const default_action = inspect();
        pna_direct_counter = ruleHits;
        // "api.example.com" (15 bytes) and "www.example.com" go to their
        // pools; names beyond 253 bytes are refused; "admin." is never
        // served from outside.
        entries = {
            priority = 31 : (0x6170692e6578616d706c652e636f6d00, 15 .. 15) : steer(1);
            priority = 30 : (0x7777772e6578616d706c652e636f6d00, 15 .. 15) : steer(2);
            priority = 20 : (0x61646d696e2e00000000000000000000 &&& 0xffffffffffff00000000000000000000,
                             0 .. 0xffff) : refuse();
            priority = 10 : (_, 254 .. 0xffff) : refuse();
        }
        size = 1024;
    }

    action to_pool(PortId_t port) {
        send_to_port(port);
    }
    table pools {
        key = { meta.pool : exact @name("pool"); }
        actions = { to_pool; }
        default_action = to_pool(FULL_PARSER);
        size = 64;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    table sessions {
        key = {
            hdr.ipv4.src    : exact @name("client");
            hdr.tcp.srcPort : exact @name("client_port");
        }
        actions = { forward; NoAction; }
        const default_action = NoAction();
        size = 65536;
    }

    apply {
        meta.verdict = SniAction.PASS;
        if (istd.parser_error != error.NoError) {
            meta.verdict = SniAction.INSPECT;
        } else if (hdr.sni.isValid()) {
            name = name_bytes(hdr.sni.prefix, hdr.sni.nameLen);
            sni_rules.apply();
        } else if (hdr.hello.isValid()) {
            meta.verdict = SniAction.INSPECT;
        }
        switch (meta.verdict) {
            SniAction.STEER: { pools.apply(); }
            SniAction.INSPECT: { send_to_port(FULL_PARSER); }
            SniAction.REFUSE: { send_to_port(FULL_PARSER); }
            default: { sessions.apply(); }
        }
        verdicts.count((bit<8>) meta.verdict);
    }
}

control SniDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipOptions);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
        pkt.emit(hdr.record);
        pkt.emit(hdr.hello);
        pkt.emit(hdr.sessionId);
        pkt.emit(hdr.suitesLen);
        pkt.emit(hdr.suites);
        pkt.emit(hdr.compressionLen);
        pkt.emit(hdr.compression);
        pkt.emit(hdr.extensionsLen);
        pkt.emit(hdr.firstExt);
        pkt.emit(hdr.sni);
    }
}

PNA_NIC(SniParser(), SniControl(), SniDeparser()) main;
