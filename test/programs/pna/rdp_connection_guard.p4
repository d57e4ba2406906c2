// A guard for remote desktop hosts. An RDP connection starts with a TPKT
// (version 3) carrying an X.224 connection request (code 0xE), sent in the
// first data segment of the TCP connection to port 3389. Each request is
// metered per source network by a direct meter of the table that lists
// the networks allowed in; a source over its rate is reported to the
// control plane with a digest and the request refused, while segments
// that are not connection requests pass. Requests from networks not listed
// are refused. A request whose TPKT length does not match its X.224 length
// indicator is malformed and refused too.
#include <core.p4>
#include <pna.p4>

enum bit<8> Verdict_t { PASS = 0, RATE = 1, UNLISTED = 2, MALFORMED = 3 }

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
header tcp_options_t { varbit<320> options; }
header tpkt_t { bit<8> version; bit<8> reserved; bit<16> length; }
header x224_t { bit<8> lengthIndicator; bit<4> code; bit<4> credit; bit<16> dstRef; bit<16> srcRef; bit<8> class; }
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; tcp_t tcp; tcp_options_t tcp_options; tpkt_t tpkt; x224_t x224; }

struct metadata_t { PNA_MeterColor_t color; Verdict_t verdict; }
struct rdp_report_t { bit<32> src; bit<16> srcPort; Verdict_t verdict; }

parser RdpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 6): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcp_options, (bit<32>)(((bit<9>)hdr.tcp.dataOffset - 5) * 32));
        transition select(hdr.tcp.dstPort, hdr.tcp.flags) {
            (3389, 0x18 &&& 0x1F): parse_tpkt;     // ACK+PSH, no SYN/FIN/RST
            default: accept;
        }
    }
    state parse_tpkt {
        pkt.extract(hdr.tpkt);
        transition select(hdr.tpkt.version, pkt.lookahead<bit<16>>()[7:4]) {
            (3, 0xE): parse_x224;
            default: accept;
        }
    }
    state parse_x224 {
        pkt.extract(hdr.x224);
        transition accept;
    }
}

control RdpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) request_rate;
    Digest<rdp_report_t>() reports;

    action admit() { meta.color = request_rate.execute(); }
    action unlisted() { meta.verdict = Verdict_t.UNLISTED; }
    table sources {
        key = { hdr.ipv4.src : lpm @name("src"); }
        actions = { admit; unlisted; }
        const default_action = unlisted();
        pna_direct_meter = request_rate;
        size = 1024;
    }

    apply {
        meta.verdict = Verdict_t.PASS;
        if (hdr.x224.isValid()) {
            if (hdr.tpkt.length != (bit<16>)hdr.x224.lengthIndicator + 5) {
                meta.verdict = Verdict_t.MALFORMED;
            } else {
                meta.color = PNA_MeterColor_t.GREEN;
                sources.apply();
                if (meta.verdict == Verdict_t.PASS && meta.color == PNA_MeterColor_t.RED) {
                    meta.verdict = Verdict_t.RATE;
                }
            }
        }
        if (meta.verdict == Verdict_t.PASS) {
            send_to_port((PortId_t)1);
            return;
        }
        if (meta.verdict != Verdict_t.MALFORMED) {
            reports.pack({ hdr.ipv4.src, hdr.tcp.srcPort, meta.verdict });
        }
        drop_packet();
    }
}

control RdpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(RdpParser(), RdpControl(), RdpDeparser()) main;
