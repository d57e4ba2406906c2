// Reflection protection for the game servers behind this NIC: the Source
// engine's server queries (A2S_INFO, A2S_PLAYER, A2S_RULES) are answered by
// a 9-byte challenge unless they carry the challenge this address was
// given, so a spoofed query gets nothing bigger than itself. The NIC
// answers the challenge requests itself: the challenge is a CRC of the
// client's address and port and a secret that the host rotates in a
// register. A query with the right challenge goes on to the game server's
// queue; one with a wrong challenge, or an A2S_INFO whose payload is not
// the engine's query string, is dropped and counted. Game traffic, and any
// other UDP, goes to the server unchanged.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> QUERY_PORT = 27015;
const PortId_t SERVER_VPORT = (PortId_t)32w0x300;
const bit<32> CONNECTIONLESS = 0xffffffff;
const bit<32> NO_CHALLENGE = 0xffffffff;
// "Source Engine Query" and its terminating zero byte.
const bit<160> ENGINE_QUERY = 0x536f7572636520456e67696e6520517565727900;

error { BadQueryLength }

enum bit<8> A2sKind_t {
    INFO      = 0x54,   // 'T'
    PLAYER    = 0x55,   // 'U'
    RULES     = 0x56,   // 'V'
    CHALLENGE = 0x41    // 'A', our answer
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header a2s_t {
    bit<32>   prefix;
    A2sKind_t kind;
}

header a2s_query_string_t {
    bit<160> text;
}

header a2s_challenge_t {
    bit<32> value;
}

struct headers_t {
    ethernet_t         ethernet;
    ipv4_t             ipv4;
    udp_t              udp;
    a2s_t              a2s;
    a2s_query_string_t query;
    a2s_challenge_t    challenge;
}

struct metadata_t {
    bit<32> expected;
}

parser A2sParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.length) {
            (QUERY_PORT, 8 .. 12): accept;
            (QUERY_PORT, _): parse_connectionless;
            default: accept;
        }
    }
    state parse_connectionless {
        // Only the three queries: the rest of the connectionless
        // messages (and all game traffic) are the server's business.
        transition select(pkt.lookahead<bit<40>>()) {
            CONNECTIONLESS ++ A2sKind_t.INFO:   parse_info;
            CONNECTIONLESS ++ A2sKind_t.PLAYER: parse_challenged;
            CONNECTIONLESS ++ A2sKind_t.RULES:  parse_challenged;
            default: accept;
        }
    }
    state parse_info {
        pkt.extract(hdr.a2s);
        pkt.extract(hdr.query);
        // 8 + 5 + 20: no challenge; 4 bytes more: one.
        verify(hdr.udp.length == 33 || hdr.udp.length == 37, error.BadQueryLength);
        transition select(hdr.udp.length) {
            37: parse_challenge;
            default: accept;
        }
    }
    state parse_challenged {
        pkt.extract(hdr.a2s);
        transition parse_challenge;
    }
    state parse_challenge {
        pkt.extract(hdr.challenge);
        transition accept;
    }
}

control A2sControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<1>>(1) secret;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) challengeHash;
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) outcomes;

    // The challenge in place of the query, back to where it came from.
    action answer_challenge() {
        bit<48> mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        bit<32> addr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = addr;
        hdr.ipv4.ttl = 64;
        hdr.ipv4.identification = 0;
        hdr.ipv4.totalLen = 20 + 8 + 5 + 4;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = QUERY_PORT;
        hdr.udp.length = 8 + 5 + 4;
        hdr.udp.checksum = 0;
        hdr.a2s.kind = A2sKind_t.CHALLENGE;
        hdr.query.setInvalid();
        hdr.challenge.setValid();
        hdr.challenge.value = meta.expected;
        send_to_port(istd.input_port);
    }

    apply {
        send_to_port(SERVER_VPORT);
        if (istd.parser_error != error.NoError) {
            outcomes.count(3);
            drop_packet();
            exit;
        }
        if (!hdr.a2s.isValid()) {
            exit;
        }
        // The client's address and port are in the answer to it.
        meta.expected = challengeHash.get_hash({ hdr.ipv4.srcAddr, hdr.udp.srcPort, secret.read(0) });
        if (meta.expected == NO_CHALLENGE) {
            meta.expected = 0;
        }
        if (hdr.query.isValid() && hdr.query.text != ENGINE_QUERY) {
            outcomes.count(2);
            drop_packet();
        } else if (!hdr.challenge.isValid() || hdr.challenge.value == NO_CHALLENGE) {
            outcomes.count(0);
            answer_challenge();
        } else if (hdr.challenge.value != meta.expected) {
            outcomes.count(1);
            drop_packet();
        }
    }
}

control A2sDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipChecksum;

    apply {
        // The same sum for a packet passed unchanged; the answers need it.
        ipChecksum.clear();
        ipChecksum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                         hdr.ipv4.totalLen, hdr.ipv4.identification,
                         hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                         hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipChecksum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(A2sParser(), A2sControl(), A2sDeparser()) main;
