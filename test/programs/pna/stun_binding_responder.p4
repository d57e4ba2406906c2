// A STUN Binding responder (RFC 8489) on the NIC of a NAT-traversal
// server. Clients behind NATs send Binding requests every few seconds to
// keep their mappings alive; one without attributes needs no credentials,
// so the NIC answers it itself: it turns the datagram around, makes it a
// Binding success response and appends an XOR-MAPPED-ADDRESS attribute
// (IPv4 or IPv6 form, a header union) for the address and port it came
// from. Everything else goes to the server's vport. The server's ports are
// a value set; the control decides per client prefix whether the NIC may
// answer, and a meter per hash bucket of the client address keeps one
// client from flooding the reflector (answers per bucket are kept in a
// register). An answer gets both checksums computed whole, since nothing
// of it is left unparsed; datagrams passed on keep theirs.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP = 17;

const bit<32> STUN_MAGIC = 0x2112a442;
const bit<14> BINDING_REQUEST  = 0x0001;
const bit<14> BINDING_RESPONSE = 0x0101;
const bit<16> ATTR_XOR_MAPPED_ADDRESS = 0x0020;

const PortId_t SERVER_VPORT = (PortId_t) 32w0x20;
const PortId_t REFUSED_VPORT = (PortId_t) 32w0x2f;

typedef bit<10> Bucket_t;
const bit<32> BUCKETS = 1024;

enum bit<2> Verdict { ANSWER = 1, TO_SERVER = 0, REFUSE = 2 }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen; bit<16> identification;
    bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}

header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel; bit<16> payloadLen;
    bit<8> nextHdr; bit<8> hopLimit; bit<128> srcAddr; bit<128> dstAddr;
}

header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }

header stun_t {
    bit<2> zero; bit<14> msgType; bit<16> length; bit<32> cookie; bit<96> transactionId;
}

// XOR-MAPPED-ADDRESS: type, length, a reserved octet, the family, then the
// port and the address, both XORed with the cookie (and the transaction id
// for the rest of an IPv6 address).
header xor_mapped_v4_t {
    bit<16> type; bit<16> length; bit<8> reserved; bit<8> family;
    bit<16> xPort; bit<32> xAddr;
}
header xor_mapped_v6_t {
    bit<16> type; bit<16> length; bit<8> reserved; bit<8> family;
    bit<16> xPort; bit<128> xAddr;
}
header_union xor_mapped_t { xor_mapped_v4_t v4; xor_mapped_v6_t v6; }

struct headers_t {
    ethernet_t ethernet; ipv4_t ipv4; ipv6_t ipv6; udp_t udp; stun_t stun; xor_mapped_t mapped;
}

// The checksummed words of an answer. An IPv4 address counts the same
// zero-extended, so one layout serves both families.
struct pseudo_words_t {
    bit<128> src; bit<128> dst; bit<16> zero; bit<16> length; bit<24> zero2; bit<8> proto;
}
struct udp_words_t {
    pseudo_words_t pseudo;
    bit<16> srcPort; bit<16> dstPort; bit<16> udpLen;
    bit<16> stunType; bit<16> stunLen; bit<32> cookie; bit<96> transactionId;
    bit<16> type; bit<16> attrLen;
    bit<16> family;         // behind the reserved octet
    bit<16> xPort; bit<128> xAddr;
}
struct ip_words_t {
    bit<16> verIhlTos; bit<16> totalLen; bit<16> identification;
    bit<16> flagsFrag; bit<16> ttlProto; bit<32> src; bit<32> dst;
}

struct metadata_t {
    // The deparser cannot branch: it takes the old checksum out and adds
    // these words in. A datagram passed on has no words and keeps its
    // checksum; an answer has 0xffff (a zero sum) as its old one.
    ip_words_t       ipWords;
    udp_words_t      udpWords;
    bit<16>          ipOld;
    bit<16>          udpOld;
    bit<128>         client;
    Bucket_t         bucket;
    PNA_MeterColor_t colour;
    bool             answerable;
}

error { StunCookieMismatch }

// The mapped port as the attribute carries it.
bit<16> xor_port(in bit<16> port) {
    return port ^ STUN_MAGIC[31:16];
}

parser StunParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(4) stun_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Options or fragments: not ours to answer.
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags[0:0] ++ hdr.ipv4.fragOffset,
                          hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) { PROTO_UDP: parse_udp; default: accept; }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) { stun_ports: parse_stun; default: accept; }
    }
    state parse_stun {
        // The two top bits tell STUN from the media multiplexed on the port.
        transition select(pkt.lookahead<bit<2>>()) { 0: extract_stun; default: accept; }
    }
    state extract_stun {
        pkt.extract(hdr.stun);
        verify(hdr.stun.cookie == STUN_MAGIC, error.StunCookieMismatch);
        // A request with no attributes, and a datagram that holds nothing
        // else, is one the NIC can answer.
        meta.answerable = hdr.stun.msgType == BINDING_REQUEST
                          && hdr.stun.length == 0 && hdr.udp.length == 28;
        transition accept;
    }
}

// Turns the datagram around and appends the mapped address. The answer
// is made of parsed headers only, so both checksums are computed whole:
// this records the words they cover for the deparser.
control MakeResponse(inout headers_t hdr, inout metadata_t meta) {
    apply {
        hdr.ethernet = { hdr.ethernet.srcAddr, hdr.ethernet.dstAddr, hdr.ethernet.etherType };
        bit<16> port = hdr.udp.srcPort;
        hdr.udp.srcPort = hdr.udp.dstPort;
        hdr.udp.dstPort = port;
        hdr.stun.msgType = BINDING_RESPONSE;
        bit<128> src;
        bit<128> dst;
        bit<128> xAddr;
        bit<16> attrLen = hdr.ipv4.isValid() ? 16w8 : 16w20;
        if (hdr.ipv4.isValid()) {
            bit<32> client = hdr.ipv4.srcAddr;
            hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
            hdr.ipv4.dstAddr = client;
            hdr.ipv4.ttl = 64;
            hdr.mapped.v4.setValid();
            hdr.mapped.v4 = { ATTR_XOR_MAPPED_ADDRESS, attrLen, 0, 0x01,
                              xor_port(port), client ^ STUN_MAGIC };
            hdr.ipv4.totalLen = 20 + 8 + 20 + 4 + attrLen;
            meta.ipWords = { hdr.ipv4.version ++ hdr.ipv4.ihl ++ hdr.ipv4.diffserv,
                             hdr.ipv4.totalLen, hdr.ipv4.identification,
                             hdr.ipv4.flags ++ hdr.ipv4.fragOffset,
                             hdr.ipv4.ttl ++ hdr.ipv4.protocol,
                             hdr.ipv4.srcAddr, hdr.ipv4.dstAddr };
            meta.ipOld = 0xffff;
            src = (bit<128>) hdr.ipv4.srcAddr;
            dst = (bit<128>) hdr.ipv4.dstAddr;
            xAddr = (bit<128>) hdr.mapped.v4.xAddr;
        } else {
            bit<128> client = hdr.ipv6.srcAddr;
            hdr.ipv6.srcAddr = hdr.ipv6.dstAddr;
            hdr.ipv6.dstAddr = client;
            hdr.ipv6.hopLimit = 64;
            hdr.mapped.v6.setValid();
            hdr.mapped.v6 = { ATTR_XOR_MAPPED_ADDRESS, attrLen, 0, 0x02, xor_port(port),
                              client ^ (STUN_MAGIC ++ hdr.stun.transactionId) };
            hdr.ipv6.payloadLen = 8 + 20 + 4 + attrLen;
            src = hdr.ipv6.srcAddr;
            dst = hdr.ipv6.dstAddr;
            xAddr = hdr.mapped.v6.xAddr;
        }
        hdr.stun.length = 4 + attrLen;
        hdr.udp.length = 8 + 20 + 4 + attrLen;
        meta.udpWords = { { src, dst, 0, hdr.udp.length, 0, PROTO_UDP },
                          hdr.udp.srcPort, hdr.udp.dstPort, hdr.udp.length,
                          hdr.stun.zero ++ hdr.stun.msgType, hdr.stun.length,
                          hdr.stun.cookie, hdr.stun.transactionId,
                          ATTR_XOR_MAPPED_ADDRESS, attrLen,
                          hdr.ipv4.isValid() ? 16w0x01 : 16w0x02,
                          xor_port(port), xAddr };
        meta.udpOld = 0xffff;
    }
}

control StunControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) bucket_hash;
    Meter<Bucket_t>(BUCKETS, PNA_MeterType_t.PACKETS) bucket_rate;
    Register<bit<32>, Bucket_t>(BUCKETS) answered;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) policy_hits;
    MakeResponse() make_response;

    Verdict verdict = Verdict.TO_SERVER;

    action decide(Verdict v) { policy_hits.count(); verdict = v; }

    // Which clients the NIC answers. IPv4 clients are keyed as
    // IPv4-mapped IPv6 addresses so one table serves both families.
    table client_policy {
        key = {
            meta.answerable : exact @name("answerable");
            meta.client     : lpm @name("client");
        }
        actions = { decide; }
        default_action = decide(Verdict.TO_SERVER);
        pna_direct_counter = policy_hits;
        size = 4096;
    }

    // Server addresses whose requests the server must see itself, for
    // instance while it is measuring the path.
    action set_out(PortId_t port) { send_to_port(port); }
    table server_addresses {
        key = {
            hdr.ipv4.dstAddr : ternary @name("v4");
            hdr.udp.dstPort  : range @name("port");
        }
        actions = { set_out; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    apply {
        send_to_port(SERVER_VPORT);
        meta.ipOld = hdr.ipv4.hdrChecksum;
        meta.udpOld = hdr.udp.checksum;
        if (!hdr.stun.isValid() || istd.parser_error != error.NoError) {
            return;
        }
        meta.client = hdr.ipv4.isValid()
            ? 80w0 ++ 16w0xffff ++ hdr.ipv4.srcAddr
            : hdr.ipv6.srcAddr;
        client_policy.apply();
        if (verdict == Verdict.REFUSE) {
            send_to_port(REFUSED_VPORT);
            return;
        }
        if (verdict != Verdict.ANSWER || server_addresses.apply().hit) {
            return;
        }
        meta.bucket = (Bucket_t) bucket_hash.get_hash(meta.client[63:0] ^ meta.client[127:64]);
        meta.colour = bucket_rate.execute(meta.bucket);
        if (meta.colour == PNA_MeterColor_t.RED) {
            return;     // the server answers, slower
        }
        answered.write(meta.bucket, answered.read(meta.bucket) + 1);
        make_response.apply(hdr, meta);
        send_to_port(istd.input_port);
    }
}

control StunDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    InternetChecksum() udpck;
    apply {
        ipck.clear();
        ipck.subtract({ meta.ipOld });
        ipck.add(meta.ipWords);
        hdr.ipv4.hdrChecksum = ipck.get();
        udpck.clear();
        udpck.subtract({ meta.udpOld });
        udpck.add(meta.udpWords);
        hdr.udp.checksum = udpck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.stun);
        pkt.emit(hdr.mapped);
    }
}

PNA_NIC(StunParser(), StunControl(), StunDeparser()) main;
