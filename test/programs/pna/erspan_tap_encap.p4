// A monitoring tap on the PNA NIC: traffic that a ternary filter selects
// is sent to a collector wrapped in ERSPAN type II (outer Ethernet, IPv4,
// GRE with a sequence number, ERSPAN), the rest goes on unchanged. Each
// mirror session has its own collector and a sequence number kept in a
// register; the 802.1Q tag of the original frame gives ERSPAN its VLAN
// and class of service. Oversized frames are left out of the session's
// wrapping and counted per session instead, as the collector link has a
// smaller MTU.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> GRE_PROTO_ERSPAN2 = 0x88be;
const bit<8>  PROTO_GRE = 47;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
// The collector link's IP MTU.
const bit<16> COLLECTOR_MTU = 1500;
// Outer IPv4 (20) + GRE with sequence (8) + ERSPAN II (8) + outer Ethernet (14).
const bit<16> ENCAP_BYTES = 50;
const PortId_t NETWORK_PORT = (PortId_t)1;
const PortId_t MONITOR_PORT = (PortId_t)2;

typedef bit<10> SessionId_t;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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
    bit<32> src;
    bit<32> dst;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

header gre_seq_t {
    bit<1>  checksumPresent;
    bit<1>  routingPresent;
    bit<1>  keyPresent;
    bit<1>  seqPresent;
    bit<9>  reserved;
    bit<3>  version;
    bit<16> protocol;
    bit<32> seqNo;
}

header erspan2_t {
    bit<4>  version;
    bit<12> vlan;
    bit<3>  cos;
    bit<2>  encap;
    bit<1>  truncated;
    bit<10> sessionId;
    bit<12> reserved;
    bit<20> index;
}

struct headers_t {
    ethernet_t outer_eth;
    ipv4_t     outer_ip;
    gre_seq_t  gre;
    erspan2_t  erspan;
    ethernet_t eth;
    vlan_t     vlan;
    ipv4_t     ip;
    l4_ports_t ports;
}

enum tap_verdict_t { PASS, MIRROR, TOO_BIG }

struct metadata_t {
    tap_verdict_t verdict;
    SessionId_t   session;
    bit<16>       frameLen;
    bit<12>       vid;
    bit<3>        pcp;
}

parser TapParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.verdict = tap_verdict_t.PASS;
        meta.vid = 0;
        meta.pcp = 0;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        meta.pcp = hdr.vlan.pcp;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip);
        transition select(hdr.ip.ihl, hdr.ip.fragOffset, hdr.ip.protocol) {
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

// The length of the original frame, from the IPv4 total length where there
// is one; a frame without IPv4 counts as a minimum-size one.
bit<16> frame_length(in headers_t hdr) {
    bit<16> l2 = hdr.vlan.isValid() ? 16w18 : 16w14;
    if (hdr.ip.isValid()) {
        return l2 + hdr.ip.totalLen;
    }
    return 64;
}

control TapControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, SessionId_t>(1024) seq_numbers;
    // Per session, the frames left unwrapped for their size; a register, as
    // the control plane reads it.
    Register<bit<32>, SessionId_t>(1024) too_big;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) wrapped;

    action pass() {
        meta.verdict = tap_verdict_t.PASS;
    }
    action mirror(SessionId_t session) {
        meta.verdict = tap_verdict_t.MIRROR;
        meta.session = session;
    }

    table tap_filter {
        key = {
            hdr.ip.src      : ternary @name("src");
            hdr.ip.dst      : ternary @name("dst");
            hdr.ip.protocol : ternary @name("proto");
            hdr.ports.dstPort : range @name("dport");
        }
        actions = { pass; mirror; }
        default_action = pass();
        size = 512;
        const entries = {
            // The management network is never tapped.
            (32w0x0a000000 &&& 32w0xff000000, _, _, _) : pass();
            (_, _, PROTO_TCP, 16w80 .. 16w88) : mirror(1);
            (_, _, PROTO_UDP, 16w53 .. 16w53) : mirror(2);
        }
    }

    action wrap(bit<48> collectorMac, bit<48> tapMac, bit<32> collectorIp,
                bit<32> tapIp) {
        bit<32> seq = seq_numbers.read(meta.session);
        seq_numbers.write(meta.session, seq + 1);

        hdr.erspan.setValid();
        hdr.erspan.version = 1;
        hdr.erspan.vlan = meta.vid;
        hdr.erspan.cos = meta.pcp;
        hdr.erspan.encap = hdr.vlan.isValid() ? 2w2 : 2w0;
        hdr.erspan.truncated = 0;
        hdr.erspan.sessionId = meta.session;
        hdr.erspan.reserved = 0;
        hdr.erspan.index = (bit<20>)(PortIdUint_t)istd.input_port;

        hdr.gre = { 0, 0, 0, 1, 0, 0, GRE_PROTO_ERSPAN2, seq };

        hdr.outer_ip.setValid();
        hdr.outer_ip.version = 4;
        hdr.outer_ip.ihl = 5;
        hdr.outer_ip.tos = 0;
        hdr.outer_ip.totalLen = meta.frameLen + (ENCAP_BYTES - 14);
        hdr.outer_ip.identification = seq[15:0];
        hdr.outer_ip.flags = 0b010;
        hdr.outer_ip.fragOffset = 0;
        hdr.outer_ip.ttl = 64;
        hdr.outer_ip.protocol = PROTO_GRE;
        hdr.outer_ip.src = tapIp;
        hdr.outer_ip.dst = collectorIp;

        hdr.outer_eth.setValid();
        hdr.outer_eth.dstAddr = collectorMac;
        hdr.outer_eth.srcAddr = tapMac;
        hdr.outer_eth.etherType = ETHERTYPE_IPV4;
    }
    action session_down() {
        meta.verdict = tap_verdict_t.PASS;
    }

    table sessions {
        key = { meta.session : exact; }
        actions = { wrap; session_down; }
        default_action = session_down();
        size = 1024;
        pna_direct_counter = wrapped;
    }

    apply {
        meta.frameLen = frame_length(hdr);
        if (istd.input_port != NETWORK_PORT) {
            send_to_port(NETWORK_PORT);
            return;
        }
        tap_filter.apply();
        if (meta.verdict == tap_verdict_t.MIRROR &&
            meta.frameLen + (ENCAP_BYTES - 14) > COLLECTOR_MTU) {
            meta.verdict = tap_verdict_t.TOO_BIG;
        }
        switch (meta.verdict) {
            tap_verdict_t.MIRROR: {
                switch (sessions.apply().action_run) {
                    wrap: {
                        send_to_port(MONITOR_PORT);
                    }
                    default: {
                        send_to_port(NETWORK_PORT);
                    }
                }
            }
            tap_verdict_t.TOO_BIG: {
                too_big.write(meta.session, too_big.read(meta.session) + 1);
                send_to_port(NETWORK_PORT);
            }
            default: {
                send_to_port(NETWORK_PORT);
            }
        }
    }
}

control TapDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.outer_ip.version, hdr.outer_ip.ihl, hdr.outer_ip.tos,
                 hdr.outer_ip.totalLen, hdr.outer_ip.identification,
                 hdr.outer_ip.flags, hdr.outer_ip.fragOffset, hdr.outer_ip.ttl,
                 hdr.outer_ip.protocol, hdr.outer_ip.src, hdr.outer_ip.dst });
        hdr.outer_ip.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_eth);
        pkt.emit(hdr.outer_ip);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.erspan);
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(TapParser(), TapControl(), TapDeparser()) main;
