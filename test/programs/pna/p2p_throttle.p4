// A peer-to-peer throttle for a campus NIC. BitTorrent's TCP handshake
// (a 19-byte protocol name "BitTorrent protocol") and its uTP transport
// over UDP (version 1 in the low nibble of the first byte, with a type in
// the high one) are recognised in the parser; DHT queries are recognised
// by their bencoded start ("d1:"). A recognised flow goes through a meter
// of the subscriber's plan; the classifier's outcome is counted by a
// switch on the action it ran, and red packets are dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  BT_PSTRLEN = 19;
const bit<64> BT_PSTR_HEAD = 0x426974546f727265;   // "BitTorre"
const bit<24> BENCODE_DICT = 0x64313a;             // "d1:"

enum bit<8> P2pKind_t { NONE = 0, BT_TCP = 1, UTP = 2, DHT = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgent;
}
header tcp_options_t { varbit<320> data; }
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header bt_handshake_t { bit<8> pstrlen; bit<64> head; }
header utp_t { bit<4> type; bit<4> version; bit<8> extension; bit<16> connId; }

struct headers_t {
    ethernet_t     ethernet;
    ipv4_t         ipv4;
    tcp_t          tcp;
    tcp_options_t  tcp_options;
    udp_t          udp;
    bt_handshake_t bt;
    utp_t          utp;
}
struct metadata_t {
    P2pKind_t        kind;
    bit<8>           plan;
    PNA_MeterColor_t colour;
}

parser P2pParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, 6): parse_tcp;
            (5, 0, 17): parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.HeaderTooShort);
        pkt.extract(hdr.tcp_options, ((bit<32>)hdr.tcp.dataOffset - 5) * 32);
        // Most segments carry less than a handshake: look no further.
        bit<16> payload = hdr.ipv4.totalLen - 20 - ((bit<16>)hdr.tcp.dataOffset << 2);
        transition select(payload) {
            0 .. 8: accept;
            default: check_bt;
        }
    }
    state check_bt {
        transition select(pkt.lookahead<bit<72>>()) {
            BT_PSTRLEN ++ BT_PSTR_HEAD: parse_bt;
            default: accept;
        }
    }
    state parse_bt {
        pkt.extract(hdr.bt);
        meta.kind = P2pKind_t.BT_TCP;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.length) {
            0 .. 11: accept;
            default: check_udp_payload;
        }
    }
    state check_udp_payload {
        transition select(pkt.lookahead<bit<24>>()) {
            BENCODE_DICT: dht;
            0x010000 &&& 0x0F0000: parse_utp;
            default: accept;
        }
    }
    state dht {
        meta.kind = P2pKind_t.DHT;
        transition accept;
    }
    state parse_utp {
        pkt.extract(hdr.utp);
        transition select(hdr.utp.type) {
            0 .. 4: utp;
            default: accept;
        }
    }
    state utp {
        meta.kind = P2pKind_t.UTP;
        transition accept;
    }
}

control P2pControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(64, PNA_MeterType_t.BYTES) plan_meter;
    Counter<bit<64>, P2pKind_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) seen;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) exempt_hits;

    action subscriber(bit<8> plan) { meta.plan = plan; }
    action exempt() { exempt_hits.count(); }
    table subscribers {
        key = {
            hdr.ipv4.src  : lpm @name("src");
        }
        actions = { subscriber; exempt; }
        const default_action = subscriber(0);
        pna_direct_counter = exempt_hits;
        size = 4096;
    }

    apply {
        send_to_port((PortId_t)0);
        if (meta.kind == P2pKind_t.NONE) {
            return;
        }
        seen.count(meta.kind);
        switch (subscribers.apply().action_run) {
            exempt: { return; }
            subscriber: {
                meta.colour = plan_meter.execute(meta.plan);
            }
        }
        if (meta.colour == PNA_MeterColor_t.RED) {
            drop_packet();
        }
    }
}

control P2pDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(P2pParser(), P2pControl(), P2pDeparser()) main;
