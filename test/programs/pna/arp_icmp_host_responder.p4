// A host responder that answers ARP requests and ICMP echo requests for the NIC's own addresses and passes everything else to the host.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ip4_t;

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_ARP  = 0x0806;
const bit<16> ARP_REQUEST = 1;
const bit<16> ARP_REPLY = 2;
const bit<8>  ICMP_ECHO_REPLY = 0;
const PortId_t HOST_VPORT = (PortId_t) 1;

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header arp_t {
    bit<16> htype; bit<16> ptype; bit<8> hlen; bit<8> plen; bit<16> oper;
    mac_t sha; ip4_t spa; mac_t tha; ip4_t tpa;
}
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    ip4_t srcAddr; ip4_t dstAddr;
}
header icmp_t { bit<8> type; bit<8> code; bit<16> checksum; bit<16> id; bit<16> seq; }

struct headers_t {
    ethernet_t eth;
    arp_t      arp;
    ipv4_t     ipv4;
    icmp_t     icmp;
}

struct meta_t {
    mac_t   myMac;
    bit<16> oldType;
}

error { NotEthernetArp }

parser RespParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_ARP: arp;
            ETH_IPV4: ipv4;
            default: accept;
        }
    }
    state arp {
        pkt.extract(hdr.arp);
        verify(hdr.arp.htype == 1 && hdr.arp.ptype == ETH_IPV4 &&
               hdr.arp.hlen == 6 && hdr.arp.plen == 4, error.NotEthernetArp);
        transition accept;
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 1): icmp;
            default: accept;
        }
    }
    state icmp { pkt.extract(hdr.icmp); transition accept; }
}

void swap_macs(inout ethernet_t eth, in mac_t me) {
    eth.dst = eth.src;
    eth.src = me;
}

control RespControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    action arp_reply(mac_t mac) {
        meta.myMac = mac;
        hdr.arp.oper = ARP_REPLY;
        ip4_t target = hdr.arp.tpa;
        hdr.arp.tpa = hdr.arp.spa;
        hdr.arp.tha = hdr.arp.sha;
        hdr.arp.spa = target;
        hdr.arp.sha = mac;
    }
    action echo_reply(mac_t mac) {
        meta.myMac = mac;
        ip4_t peer = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = peer;
        hdr.ipv4.ttl = 64;
        meta.oldType = hdr.icmp.type ++ hdr.icmp.code;
        hdr.icmp.type = ICMP_ECHO_REPLY;
    }
    action pass() { }

    table my_addresses {
        key = {
            hdr.eth.etherType : exact @name("ethertype");
            hdr.arp.tpa       : ternary @name("arp_target");
            hdr.ipv4.dstAddr  : ternary @name("ip_dst");
            hdr.icmp.type     : ternary @name("icmp_type");
        }
        actions = { arp_reply; echo_reply; pass; }
        const default_action = pass();
        size = 64;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            send_to_port(HOST_VPORT);
            exit;
        }
        if (hdr.arp.isValid() && hdr.arp.oper != ARP_REQUEST) {
            send_to_port(HOST_VPORT);
            exit;
        }
        switch (my_addresses.apply().action_run) {
            arp_reply:
            echo_reply: {
                swap_macs(hdr.eth, meta.myMac);
                send_to_port(istd.input_port);
            }
            pass: {
                send_to_port(HOST_VPORT);
            }
        }
    }
}

control RespDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    InternetChecksum() icmpck;
    apply {
        ipck.clear();
        ipck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                  hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                  hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ipck.get();
        // Echo reply: only the type changed, 0x0800 -> 0x0000.
        icmpck.clear();
        icmpck.subtract(hdr.icmp.checksum);
        icmpck.subtract(meta.oldType);
        icmpck.add({hdr.icmp.type, hdr.icmp.code});
        hdr.icmp.checksum = icmpck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(RespParser(), RespControl(), RespDeparser()) main;
