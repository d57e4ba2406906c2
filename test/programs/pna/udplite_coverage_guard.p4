// A guard in front of a media server that takes voice and video over
// UDP-Lite (IP protocol 136). A UDP-Lite header carries a checksum
// coverage instead of a length: 0 covers the whole datagram, 1 to 7 are
// illegal, and a coverage longer than the datagram makes the packet
// unusable. Codecs need at least their own header covered, so each
// service (destination port, from a table the controller fills) says the
// least coverage it accepts and the host port of its worker. Datagrams
// with an illegal coverage are dropped and counted by reason; the rest go
// to their worker, counted per service. Both IPv4 and IPv6 are served.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDPLITE = 136;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }

header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  diffserv;  bit<16> totalLen;
    bit<16> identification;     bit<3>  flags;     bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}

header ipv6_t {
    bit<4>   version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16>  payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}

header udplite_t { bit<16> srcPort; bit<16> dstPort; bit<16> coverage; bit<16> checksum; }

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    udplite_t  udplite;
}

// Why a datagram was refused: the index of the reason counter.
typedef bit<2> Reason_t;
const Reason_t REASON_ILLEGAL   = 0;
const Reason_t REASON_TOO_LONG  = 1;
const Reason_t REASON_TOO_SHORT = 2;
const Reason_t REASON_SERVICE   = 3;

struct metadata_t {
    bit<16> datagram_len;
    bit<16> min_coverage;
    PortId_t worker;
    bool    served;
}

parser LiteParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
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
        meta.datagram_len = hdr.ipv4.totalLen - 20;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDPLITE): parse_udplite;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.datagram_len = hdr.ipv6.payloadLen;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDPLITE: parse_udplite;
            default: accept;
        }
    }
    state parse_udplite {
        pkt.extract(hdr.udplite);
        transition accept;
    }
}

// The coverage rule of RFC 3828, and the least coverage of the service.
bool coverage_legal(in bit<16> coverage, in bit<16> datagram_len) {
    return coverage == 0 || (coverage >= 8 && coverage <= datagram_len);
}

control LiteControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Reason_t>(4, PNA_CounterType_t.PACKETS) refused;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) per_service;

    action serve(PortId_t worker, bit<16> min_coverage) {
        per_service.count();
        meta.served = true;
        meta.worker = worker;
        meta.min_coverage = min_coverage;
    }
    action unknown_service() { meta.served = false; }
    table services {
        key = { hdr.udplite.dstPort : exact @name("port"); }
        actions = { serve; @defaultonly unknown_service; }
        const default_action = unknown_service();
        pna_direct_counter = per_service;
        size = 1024;
    }

    action refuse(Reason_t reason) {
        refused.count(reason);
        drop_packet();
    }

    apply {
        if (!hdr.udplite.isValid()) {
            drop_packet();
            return;
        }
        bit<16> coverage = hdr.udplite.coverage;
        if (!coverage_legal(coverage, meta.datagram_len)) {
            refuse(coverage < 8 && coverage != 0 ? REASON_ILLEGAL : REASON_TOO_LONG);
            return;
        }
        services.apply();
        if (!meta.served) {
            refuse(REASON_SERVICE);
            return;
        }
        // Full coverage always satisfies the service.
        if (coverage != 0 && coverage < meta.min_coverage) {
            refuse(REASON_TOO_SHORT);
            return;
        }
        send_to_port(meta.worker);
    }
}

control LiteDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udplite);
    }
}

PNA_NIC(LiteParser(), LiteControl(), LiteDeparser()) main;
