// Upstream ACK prioritisation for an asymmetric access link: pure TCP ACKs
// and connection control segments jump ahead of bulk data so that a full
// uplink does not throttle the downlink. The TCP payload length is worked
// out for IPv4 and IPv6 alike, a ranged table picks the queue, an operator
// DSCP table may override it, and the queue picks the host vport and the
// VLAN priority.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;

enum bit<16> ether_type_t { VLAN = 0x8100, IPV4 = 0x0800, IPV6 = 0x86dd }

enum bit<3> queue_t {
    BULK        = 0,
    BEST_EFFORT = 1,
    INTERACTIVE = 4,
    ACK         = 5,
    CONTROL     = 6
}

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; ether_type_t ether_type; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> total_len;
    bit<16> ident; bit<3> flags; bit<13> frag_offset;
    bit<8> ttl; bit<8> protocol; bit<16> checksum;
    bit<32> src; bit<32> dst;
}
header ipv6_t {
    bit<4> version; bit<6> dscp; bit<2> ecn; bit<20> flow_label;
    bit<16> payload_len; bit<8> next_hdr; bit<8> hop_limit;
    bit<128> src; bit<128> dst;
}
header_union ip_t { ipv4_t v4; ipv6_t v6; }
header tcp_t {
    bit<16> sport; bit<16> dport; bit<32> seq; bit<32> ack;
    bit<4> data_offset; bit<4> reserved; bit<8> flags;
    bit<16> window; bit<16> checksum; bit<16> urgent;
}

struct headers_t {
    ethernet_t eth;
    vlan_t     vlan;
    ip_t       ip;
    tcp_t      tcp;
}

struct l3_info_t {
    bit<6>  dscp;
    bit<16> l3_payload;   // bytes after the IP header
}

struct meta_t {
    l3_info_t l3;
    bit<16>   tcp_payload;
    queue_t   queue;
}

const bit<8> TCP_SYN = 0x02;
const bit<8> TCP_RST = 0x04;
const bit<8> TCP_ACK = 0x10;
const bit<8> TCP_FIN = 0x01;
const bit<32> VPORT_BASE = 8;

parser AckParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.VLAN: vlan;
            ether_type_t.IPV4: v4;
            ether_type_t.IPV6: v6;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.ether_type) {
            ether_type_t.IPV4: v4;
            ether_type_t.IPV6: v6;
            default: accept;
        }
    }
    state v4 {
        pkt.extract(hdr.ip.v4);
        meta.l3 = { hdr.ip.v4.dscp, hdr.ip.v4.total_len - ((bit<16>) hdr.ip.v4.ihl << 2) };
        transition select(hdr.ip.v4.protocol, hdr.ip.v4.frag_offset) {
            (6, 0): tcp;
            default: accept;
        }
    }
    state v6 {
        pkt.extract(hdr.ip.v6);
        meta.l3 = { hdr.ip.v6.dscp, hdr.ip.v6.payload_len };
        transition select(hdr.ip.v6.next_hdr) {
            6: tcp;
            default: accept;
        }
    }
    state tcp { pkt.extract(hdr.tcp); transition accept; }
}

// The segment's data length; false when the header claims more than the packet holds.
bool tcp_payload_len(in l3_info_t l3, in tcp_t tcp, out bit<16> len) {
    bit<16> header_len = (bit<16>) tcp.data_offset << 2;
    len = l3.l3_payload - header_len;
    return header_len >= 20 && header_len <= l3.l3_payload;
}

control AckControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<3>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) per_queue;

    action set_queue(queue_t q) { meta.queue = q; }
    action keep() { }

    // First match wins: control segments, then pure ACKs, then short data.
    table segment_class {
        key = {
            hdr.tcp.flags    : ternary @name("flags");
            meta.tcp_payload : range @name("payload");
        }
        actions = { set_queue; keep; }
        const default_action = keep();
        const entries = {
            (TCP_SYN &&& TCP_SYN, _)         : set_queue(queue_t.CONTROL);
            (TCP_RST &&& TCP_RST, _)         : set_queue(queue_t.CONTROL);
            (TCP_FIN &&& TCP_FIN, 0..0)      : set_queue(queue_t.CONTROL);
            (TCP_ACK &&& 0x3f, 0..0)         : set_queue(queue_t.ACK);
            (TCP_ACK &&& TCP_ACK, 1..128)    : set_queue(queue_t.INTERACTIVE);
            (TCP_ACK &&& TCP_ACK, 1024..65535) : set_queue(queue_t.BULK);
        }
    }
    table dscp_override {
        key = { meta.l3.dscp : exact @name("dscp"); }
        actions = { set_queue; keep; }
        default_action = keep();
        size = 64;
    }

    apply {
        meta.queue = queue_t.BEST_EFFORT;
        if (hdr.tcp.isValid()) {
            bit<16> len;
            if (tcp_payload_len(meta.l3, hdr.tcp, len)) {
                meta.tcp_payload = len;
                segment_class.apply();
            }
        }
        if (hdr.ip.v4.isValid() || hdr.ip.v6.isValid()) {
            dscp_override.apply();
        }
        per_queue.count((bit<3>) meta.queue);
        if (hdr.vlan.isValid()) {
            hdr.vlan.pcp = (bit<3>) meta.queue;
        }
        ostd.class_of_service = (ClassOfService_t) (bit<8>) (bit<3>) meta.queue;
        send_to_port((PortId_t) (VPORT_BASE + (bit<32>) (bit<3>) meta.queue));
    }
}

control AckDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.tcp);
    }
}

PNA_NIC(AckParser(), AckControl(), AckDeparser()) main;
