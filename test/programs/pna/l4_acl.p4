// A layer-4 access control list with lpm, ternary, range and optional keys, prioritised entries and a compiled-in bogon list.
#include <core.p4>
#include <pna.p4>

typedef bit<32> ip4_t;
const bit<16> ETH_IPV4 = 0x0800;

enum bit<8> Verdict_t {
    PERMIT = 1,
    DENY   = 2,
    LOG    = 3
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    ip4_t srcAddr; ip4_t dstAddr;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgentPtr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> checksum; }
header icmp_t { bit<8> type; bit<8> code; bit<16> checksum; }

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
    icmp_t     icmp;
}

struct meta_t {
    bit<16>   sport;
    bit<16>   dport;
    bit<8>    tcpFlags;
    Verdict_t verdict;
    bit<16>   ruleId;
}

parser AclParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (3w0 &&& 3w1, 0, 6): tcp;
            (3w0 &&& 3w1, 0, 17): udp;
            (_, 0, 1): icmp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        meta.sport = hdr.tcp.srcPort;
        meta.dport = hdr.tcp.dstPort;
        meta.tcpFlags = hdr.tcp.flags;
        transition accept;
    }
    state udp {
        pkt.extract(hdr.udp);
        meta.sport = hdr.udp.srcPort;
        meta.dport = hdr.udp.dstPort;
        transition accept;
    }
    state icmp {
        pkt.extract(hdr.icmp);
        meta.dport = hdr.icmp.type ++ hdr.icmp.code;
        transition accept;
    }
}

control Bogons(in ip4_t addr, out bool bogon) {
    action is_bogon() { bogon = true; }
    action not_bogon() { bogon = false; }
    table bogon_list {
        key = { addr : lpm @name("addr"); }
        actions = { is_bogon; not_bogon; }
        const default_action = not_bogon();
        const entries = {
            0x00000000 &&& 0xff000000 : is_bogon();
            0x0a000000 &&& 0xff000000 : is_bogon();
            0x7f000000 &&& 0xff000000 : is_bogon();
            0xa9fe0000 &&& 0xffff0000 : is_bogon();
            0xac100000 &&& 0xfff00000 : is_bogon();
            0xc0a80000 &&& 0xffff0000 : is_bogon();
            0xe0000000 &&& 0xf0000000 : is_bogon();
        }
    }
    apply { bogon_list.apply(); }
}

control AclControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Bogons() src_bogons;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) rule_hits;

    action set_verdict(Verdict_t v, bit<16> rule) {
        meta.verdict = v;
        meta.ruleId = rule;
        rule_hits.count();
    }
    action default_deny() {
        meta.verdict = Verdict_t.DENY;
        meta.ruleId = 0xffff;
        rule_hits.count();
    }
    table acl {
        key = {
            hdr.ipv4.srcAddr  : ternary @name("src");
            hdr.ipv4.dstAddr  : lpm @name("dst");
            hdr.ipv4.protocol : optional @name("proto");
            meta.sport        : range @name("sport");
            meta.dport        : range @name("dport");
            meta.tcpFlags     : ternary @name("tcp_flags");
        }
        actions = { set_verdict; @defaultonly default_deny; }
        default_action = default_deny();
        pna_direct_counter = rule_hits;
        entries = {
            priority=30: (_, 0x0a000000 &&& 0xff000000, 6, _, 22 .. 22, _) : set_verdict(Verdict_t.PERMIT, 1);
            priority=20: (_, _, 17, _, 53 .. 53, _) : set_verdict(Verdict_t.PERMIT, 2);
            priority=10: (_, _, 6, 0 .. 1023, _, 0x02 &&& 0x12) : set_verdict(Verdict_t.LOG, 3);
        }
        size = 2048;
    }

    action fwd(PortId_t p) { send_to_port(p); }
    table out_port {
        key = { meta.verdict : exact; }
        actions = { fwd; }
        default_action = fwd((PortId_t) 0);
    }

    apply {
        bool bogon;
        if (!hdr.ipv4.isValid()) {
            meta.verdict = Verdict_t.PERMIT;
        } else {
            src_bogons.apply(hdr.ipv4.srcAddr, bogon);
            if (bogon) {
                meta.verdict = Verdict_t.DENY;
                meta.ruleId = 0xfffe;
            } else {
                acl.apply();
            }
        }
        if (meta.verdict == Verdict_t.DENY) {
            send_to_port((PortId_t) 0xff);
        } else {
            out_port.apply();
        }
    }
}

control AclDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(AclParser(), AclControl(), AclDeparser()) main;
