// A source scrubber at the host's uplink. An IPv4 packet from a bogon source
// (the special-purpose blocks, tested in one long condition the way an
// operator's filter list reads), with a martian TTL or with a header that
// does not add up is dropped. Accepted flows get a steering tag: a hash that
// folds the identification, addresses and ports through a chain of mixing
// steps, and a weighted sum of per-tenant coefficients that the control plane
// sets in one action. A counter counts each verdict.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct meta_t {
    bit<32> tag;
    bit<32> weight;
    bit<2>  verdict;
}

// One mixing step of the steering hash: rotate, add, xor.
bit<32> mix(in bit<32> h, in bit<32> v) {
    bit<32> r = (h << 5) | (h >> 27);
    return (r + v) ^ 0x9e3779b9;
}

parser ScrubParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control ScrubControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) verdicts;

    action drop() { drop_packet(); meta.verdict = 1; }
    action accept_flow() { meta.verdict = 0; }
    // The coefficients of one tenant's weighted sum of the flow's fields.
    action weigh(bit<32> w0, bit<32> w1, bit<32> w2, bit<32> w3, bit<32> w4,
                 bit<32> w5, bit<32> w6, bit<32> w7) {
        meta.weight = w0 * hdr.ipv4.srcAddr + w1 * hdr.ipv4.dstAddr +
                      w2 * (bit<32>)hdr.ports.srcPort + w3 * (bit<32>)hdr.ports.dstPort +
                      w4 * (bit<32>)hdr.ipv4.protocol + w5 * (bit<32>)hdr.ipv4.tos +
                      w6 * (bit<32>)hdr.ipv4.ttl + w7 * (bit<32>)hdr.ipv4.totalLen;
    }
    table tenant_weights {
        key = { hdr.ipv4.dstAddr : lpm @name("tenant_prefix"); }
        actions = { weigh; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            return;
        }
        bit<32> s = hdr.ipv4.srcAddr;
        bool bogon = s[31:24] == 0 || s[31:24] == 10 || s[31:24] == 127 ||
                     s[31:22] == 0x191 || s[31:16] == 0xa9fe || s[31:20] == 0xac1 ||
                     s[31:8] == 0xc00000 || s[31:8] == 0xc00002 || s[31:16] == 0xc0a8 ||
                     s[31:17] == 0x6309 || s[31:8] == 0xc63364 || s[31:8] == 0xcb0071 ||
                     s[31:28] == 0xe || s[31:28] == 0xf;
        bool martian = hdr.ipv4.ttl == 0 || hdr.ipv4.version != 4 || hdr.ipv4.ihl < 5 ||
                       hdr.ipv4.totalLen < 20 || hdr.ipv4.srcAddr == hdr.ipv4.dstAddr;
        if (bogon || martian) {
            drop();
        } else {
            accept_flow();
            meta.tag = mix(mix(mix(mix(mix((bit<32>)hdr.ipv4.identification, hdr.ipv4.srcAddr),
                                           hdr.ipv4.dstAddr),
                                   (bit<32>)hdr.ipv4.protocol),
                               (bit<32>)hdr.ports.srcPort),
                           (bit<32>)hdr.ports.dstPort);
            tenant_weights.apply();
        }
        verdicts.count(meta.verdict);
    }
}

control ScrubDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(ScrubParser(), ScrubControl(), ScrubDeparser()) main;
