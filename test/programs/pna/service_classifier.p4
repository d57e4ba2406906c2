// A packet classifier that recognises services by configurable UDP/TCP port sets and payload signatures and steers each class to a host queue.
#include <core.p4>
#include <pna.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_VLAN = 0x8100;
const bit<16> ETH_QINQ = 0x88a8;

enum bit<8> Service_t {
    UNKNOWN = 0,
    DNS     = 1,
    QUIC    = 2,
    TLS     = 3,
    CUSTOM  = 4,
    VPN     = 5
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header ip_options_t { varbit<320> options; }
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> len; bit<16> checksum; }
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgentPtr;
}
header tls_record_t { bit<8> contentType; bit<16> version; bit<16> length; }
header quic_long_t { bit<1> form; bit<1> fixed; bit<2> ptype; bit<4> rsvd; bit<32> version; }

struct headers_t {
    ethernet_t    eth;
    vlan_t[2]     vlan;
    ipv4_t        ipv4;
    ip_options_t  ipopts;
    udp_t         udp;
    tcp_t         tcp;
    tls_record_t  tls;
    quic_long_t   quic;
}

struct meta_t {
    Service_t svc;
    bit<12>   vid;
    bit<16>   l4dport;
}

error { IpHeaderTooShort }

struct vpn_key_t {
    bit<8>  proto;
    bit<16> port;
}

parser ClsParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) custom_udp_ports;
    value_set<vpn_key_t>(4) vpn_services;

    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_QINQ &&& 0xfeff: vlan;
            ETH_VLAN: vlan;
            ETH_IPV4: ipv4;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(hdr.vlan.next);
        meta.vid = hdr.vlan.last.vid;
        transition select(hdr.vlan.last.etherType) {
            ETH_VLAN: vlan;
            ETH_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.ihl >= 5, error.IpHeaderTooShort);
        transition select(hdr.ipv4.ihl) {
            5: l4;
            default: options;
        }
    }
    state options {
        pkt.extract(hdr.ipopts, (bit<32>) (((bit<16>) hdr.ipv4.ihl - 5) * 32));
        transition l4;
    }
    state l4 {
        transition select(hdr.ipv4.protocol, pkt.lookahead<bit<32>>()[15:0]) {
            vpn_services: vpn;
            (17, _): udp;
            (6, _): tcp;
            default: accept;
        }
    }
    state vpn {
        meta.svc = Service_t.VPN;
        transition accept;
    }
    state udp {
        pkt.extract(hdr.udp);
        meta.l4dport = hdr.udp.dstPort;
        transition select(hdr.udp.dstPort) {
            53: dns;
            443: quic;
            custom_udp_ports: custom;
            1024 .. 2047: custom;
            default: accept;
        }
    }
    state dns { meta.svc = Service_t.DNS; transition accept; }
    state custom { meta.svc = Service_t.CUSTOM; transition accept; }
    state quic {
        transition select(pkt.lookahead<bit<8>>()) {
            0xc0 &&& 0xc0: quic_long;
            default: accept;
        }
    }
    state quic_long {
        pkt.extract(hdr.quic);
        meta.svc = Service_t.QUIC;
        transition accept;
    }
    state tcp {
        pkt.extract(hdr.tcp);
        meta.l4dport = hdr.tcp.dstPort;
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort) {
            (5, 443): tls;
            default: accept;
        }
    }
    state tls {
        tls_record_t rec = pkt.lookahead<tls_record_t>();
        transition select(rec.contentType, rec.version) {
            (22, 0x0300 .. 0x0304): tls_hello;
            default: accept;
        }
    }
    state tls_hello {
        pkt.extract(hdr.tls);
        meta.svc = Service_t.TLS;
        transition accept;
    }
}

control ClsControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) class_bytes;

    action steer(PortId_t queue, ClassOfService_t cos) {
        send_to_port(queue);
        ostd.class_of_service = cos;
        class_bytes.count();
    }
    action steer_default() {
        send_to_port((PortId_t) 1);
        class_bytes.count();
    }
    table classes {
        key = {
            meta.svc     : exact @name("service");
            meta.vid     : optional @name("vlan");
            meta.l4dport : range @name("port");
        }
        actions = { steer; steer_default; }
        default_action = steer_default();
        pna_direct_counter = class_bytes;
        size = 256;
    }
    apply {
        if (istd.parser_error != error.NoError) {
            send_to_port((PortId_t) 0);
            return;
        }
        classes.apply();
    }
}

control ClsDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipopts);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tls);
        pkt.emit(hdr.quic);
    }
}

PNA_NIC(ClsParser(), ClsControl(), ClsDeparser()) main;
