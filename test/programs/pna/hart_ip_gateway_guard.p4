// A guard for a HART-IP gateway to field instruments in a process plant.
// HART-IP (port 5094, over UDP or TCP) carries a HART token-passing PDU
// after its 8-byte header; the PDU's command number says whether a request
// reads or writes an instrument. Engineering stations may write; operator
// consoles and the historian may only read, by command ranges in a table
// with constant entries. A register per session (a hash of the addresses
// and ports) keeps the last sequence number seen, and a request that goes
// back in sequence is refused as a replay. IPv4 options are parsed as a
// variable-width field so that the HART-IP header is found after them.
#include <core.p4>
#include <pna.p4>

const bit<16> HART_IP_PORT = 5094;

enum bit<8> HartMsgId_t { SESSION_INIT = 0, SESSION_CLOSE = 1, KEEP_ALIVE = 2, PDU = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header ipv4_options_t { varbit<320> options; }
header ports_t { bit<16> srcPort; bit<16> dstPort; }
header udp_rest_t { bit<16> length; bit<16> checksum; }
header tcp_rest_t {
    bit<32> seq; bit<32> ack; bit<4> dataOffset; bit<4> res; bit<8> flags;
    bit<16> window; bit<16> checksum; bit<16> urgent;
}
header hart_ip_t {
    bit<8> version; bit<8> msgType; HartMsgId_t msgId; bit<8> status;
    bit<16> seq; bit<16> byteCount;
}
header hart_pdu_t { bit<8> delimiter; bit<40> address; bit<8> command; bit<8> byteCount; }

struct headers_t {
    ethernet_t ethernet; ipv4_t ipv4; ipv4_options_t ipv4_options; ports_t ports;
    udp_rest_t udp; tcp_rest_t tcp; hart_ip_t hart; hart_pdu_t pdu;
}
struct metadata_t { bit<2> role; bit<12> session; }

parser HartParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        pkt.extract(hdr.ipv4_options, (bit<32>)(((bit<9>)hdr.ipv4.ihl - 5) * 32));
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, 6): parse_tcp;
            (0, 17): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.udp);
        transition select(hdr.ports.dstPort) {
            HART_IP_PORT: parse_hart;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.ports);
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset, hdr.ports.dstPort) {
            (5, HART_IP_PORT): parse_hart;
            default: accept;
        }
    }
    state parse_hart {
        pkt.extract(hdr.hart);
        transition select(hdr.hart.version, hdr.hart.msgType, hdr.hart.msgId) {
            (1, 0, HartMsgId_t.PDU): parse_pdu;     // a request carrying a PDU
            default: accept;
        }
    }
    state parse_pdu {
        pkt.extract(hdr.pdu);
        transition accept;
    }
}

control HartControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Register<bit<16>, bit<12>>(4096) last_seq;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) session_hash;
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) refused;

    action station(bit<2> role) { meta.role = role; }
    table stations {
        key = { hdr.ipv4.src : exact @name("src"); }
        actions = { station; }
        const default_action = station(0);      // unknown
        size = 256;
    }

    action permit() { }
    action refuse(bit<8> why) { refused.count(why); drop_packet(); }
    table command_policy {
        key = {
            meta.role        : exact @name("role");
            hdr.pdu.command  : range @name("command");
        }
        actions = { permit; refuse; }
        const entries = {
            (3, 0 .. 255): permit();        // engineering: everything
            (2, 0 .. 5): permit();          // operators: universal reads
            (2, 7 .. 16): permit();
            (2, 20 .. 21): permit();
            (1, 0 .. 3): permit();          // historian: process values only
        }
        const default_action = refuse(1);
    }

    apply {
        if (!hdr.hart.isValid()) {
            send_to_port((PortId_t)0);
            return;
        }
        stations.apply();
        if (meta.role == 0) {
            refuse(0);
            return;
        }
        if (hdr.pdu.isValid()) {
            switch (command_policy.apply().action_run) {
                refuse: { return; }
            }
        }
        meta.session = session_hash.get_hash({ hdr.ipv4.src, hdr.ipv4.dst,
                                               hdr.ports.srcPort, hdr.ports.dstPort });
        bit<16> last = last_seq.read(meta.session);
        if (hdr.hart.msgId == HartMsgId_t.SESSION_INIT) {
            last_seq.write(meta.session, hdr.hart.seq);
        } else if (hdr.hart.seq - last > 0x8000 || hdr.hart.seq == last) {
            refuse(2);      // not after the last one, modulo 2^16
            return;
        } else {
            last_seq.write(meta.session, hdr.hart.seq);
        }
        send_to_port((PortId_t)1);
    }
}

control HartDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(HartParser(), HartControl(), HartDeparser()) main;
