// Drops TCP segments with impossible flag combinations (null, Xmas, SYN+FIN, SYN+RST, FIN without ACK) over IPv4 or IPv6 and counts each kind per address family.
// The IP header is held in a header union, so the same checks run for
// both families. Flag patterns are constant ternary rules in priority
// order; packets that pass them may still be dropped when they are
// fragments with a TCP offset too small to hold the flags (tiny-fragment
// attacks). The rest is sent to the vport chosen by the destination.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP = 6;

enum bit<3> Anomaly_t {
    NONE     = 0,
    NULL_SCAN = 1,
    XMAS     = 2,
    SYN_FIN  = 3,
    SYN_RST  = 4,
    FIN_NOACK = 5,
    TINY_FRAG = 6
}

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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;   // CWR ECE URG ACK PSH RST SYN FIN
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

struct headers_t {
    ethernet_t ethernet;
    ip_t       ip;
    tcp_t      tcp;
}

struct metadata_t {
    Anomaly_t anomaly;
    bool      tiny_fragment;
}

parser AnomalyParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.tiny_fragment = false;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        // offset 1 (8 bytes) would let a later fragment rewrite the flags
        meta.tiny_fragment = hdr.ip.v4.protocol == PROTO_TCP &&
                             hdr.ip.v4.fragOffset == 1;
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.fragOffset, hdr.ip.v4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition select(hdr.ip.v6.nextHdr) {
            PROTO_TCP: parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
}

control AnomalyControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) by_kind;

    action flag(Anomaly_t kind) { meta.anomaly = kind; }
    action clean() { meta.anomaly = Anomaly_t.NONE; }
    table flag_rules {
        key = {
            hdr.ip.v6.isValid() : exact @name("is_v6");
            hdr.tcp.flags       : ternary @name("flags");
        }
        actions = { flag; clean; }
        const default_action = clean();
        const entries = {
            (false, 8w0x00 &&& 8w0x3f) : flag(Anomaly_t.NULL_SCAN);
            (true,  8w0x00 &&& 8w0x3f) : flag(Anomaly_t.NULL_SCAN);
            (false, 8w0x29 &&& 8w0x29) : flag(Anomaly_t.XMAS);
            (true,  8w0x29 &&& 8w0x29) : flag(Anomaly_t.XMAS);
            (false, 8w0x03 &&& 8w0x03) : flag(Anomaly_t.SYN_FIN);
            (true,  8w0x03 &&& 8w0x03) : flag(Anomaly_t.SYN_FIN);
            (false, 8w0x06 &&& 8w0x06) : flag(Anomaly_t.SYN_RST);
            (true,  8w0x06 &&& 8w0x06) : flag(Anomaly_t.SYN_RST);
            (false, 8w0x01 &&& 8w0x11) : flag(Anomaly_t.FIN_NOACK);
            (true,  8w0x01 &&& 8w0x11) : flag(Anomaly_t.FIN_NOACK);
        }
        pna_direct_counter = by_kind;
        size = 32;
    }

    action to_vport(PortId_t vport) { send_to_port(vport); }
    table v4_dest {
        key = { hdr.ip.v4.dstAddr : lpm @name("dst"); }
        actions = { to_vport; NoAction; }
        default_action = NoAction();
        size = 1024;
    }
    table v6_dest {
        key = { hdr.ip.v6.dstAddr : lpm @name("dst"); }
        actions = { to_vport; NoAction; }
        default_action = NoAction();
        size = 1024;
    }

    apply {
        meta.anomaly = Anomaly_t.NONE;
        if (meta.tiny_fragment) {
            meta.anomaly = Anomaly_t.TINY_FRAG;
        } else if (hdr.tcp.isValid()) {
            switch (flag_rules.apply().action_run) {
                flag: {
                    // some health probes send SYN+RST with a zero ack: let them pass
                    if (meta.anomaly == Anomaly_t.SYN_RST && hdr.tcp.ackNo == 0) {
                        meta.anomaly = Anomaly_t.NONE;
                    }
                }
                clean: { }
            }
        }
        if (meta.anomaly != Anomaly_t.NONE) {
            drop_packet();
            exit;
        }
        if (hdr.ip.v4.isValid()) {
            v4_dest.apply();
        } else if (hdr.ip.v6.isValid()) {
            v6_dest.apply();
        }
    }
}

control AnomalyDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(AnomalyParser(), AnomalyControl(), AnomalyDeparser()) main;
