// A source NAT gateway that rewrites inside addresses and ports of TCP/UDP flows and fixes the checksums incrementally.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<16> l4port_t;

const bit<16> ETH_IPV4 = 0x0800;
const bit<8>  IPPROTO_TCP = 6;
const bit<8>  IPPROTO_UDP = 17;

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> diffserv; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    ip4_t srcAddr; ip4_t dstAddr;
}
header tcp_t {
    l4port_t srcPort; l4port_t dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgentPtr;
}
header udp_t { l4port_t srcPort; l4port_t dstPort; bit<16> len; bit<16> checksum; }

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
    udp_t      udp;
}

struct nat_meta_t {
    ip4_t    oldSrc;
    l4port_t oldPort;
    bool     translated;
    bit<16>  l4proto;
}

error { BadIpVersion, BadChecksum }

parser NatParser(packet_in pkt, out headers_t hdr, inout nat_meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipck;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.BadIpVersion);
        ipck.clear();
        ipck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                  hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                  hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                  hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        verify(ipck.get() == 0, error.BadChecksum);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, IPPROTO_TCP): parse_tcp;
            (0, IPPROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_tcp { pkt.extract(hdr.tcp); transition accept; }
    state parse_udp { pkt.extract(hdr.udp); transition accept; }
}

control NatControl(inout headers_t hdr, inout nat_meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) nat_hits;

    action snat(ip4_t pubAddr, l4port_t pubPort) {
        hdr.ipv4.srcAddr = pubAddr;
        meta.translated = true;
        hdr.tcp.srcPort = pubPort;
        hdr.udp.srcPort = pubPort;
        nat_hits.count();
    }
    action no_nat() { meta.translated = false; nat_hits.count(); }

    table nat_table {
        key = {
            hdr.ipv4.srcAddr : exact @name("inside_addr");
            meta.l4proto     : exact @name("proto");
            meta.oldPort     : exact @name("inside_port");
        }
        actions = { snat; no_nat; }
        default_action = no_nat();
        pna_direct_counter = nat_hits;
        size = 4096;
    }

    action route(PortId_t port, mac_t nh) {
        hdr.eth.src = hdr.eth.dst;
        hdr.eth.dst = nh;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }
    action to_host() { send_to_port((PortId_t) 0); }
    table routes {
        key = { hdr.ipv4.dstAddr : lpm; }
        actions = { route; to_host; }
        const default_action = to_host();
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid() || istd.parser_error != error.NoError) {
            to_host();
            exit;
        }
        if (hdr.tcp.isValid()) {
            meta.l4proto = 6;
            meta.oldPort = hdr.tcp.srcPort;
        } else if (hdr.udp.isValid()) {
            meta.l4proto = 17;
            meta.oldPort = hdr.udp.srcPort;
        }
        meta.oldSrc = hdr.ipv4.srcAddr;
        nat_table.apply();
        routes.apply();
    }
}

control NatDeparser(packet_out pkt, inout headers_t hdr, in nat_meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    InternetChecksum() tcpck;
    InternetChecksum() udpck;
    apply {
        ipck.clear();
        ipck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.totalLen,
                  hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                  hdr.ipv4.ttl, hdr.ipv4.protocol,
                  hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ipck.get();
        // Incremental update: remove the old address and port, add the new ones.
        tcpck.clear();
        tcpck.subtract(hdr.tcp.checksum);
        tcpck.subtract({meta.oldSrc, meta.oldPort});
        tcpck.add({hdr.ipv4.srcAddr, hdr.tcp.srcPort});
        hdr.tcp.checksum = tcpck.get();
        udpck.clear();
        udpck.subtract(hdr.udp.checksum);
        udpck.subtract({meta.oldSrc, meta.oldPort});
        udpck.add({hdr.ipv4.srcAddr, hdr.udp.srcPort});
        hdr.udp.checksum = udpck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(NatParser(), NatControl(), NatDeparser()) main;
