// L2/L3 forwarding for the VESKA PNA NIC.
//
// Ethernet frames whose destination MAC is one of the NIC's router MACs are
// routed: the IPv4 destination is looked up by longest prefix, the TTL is
// decremented and the MAC addresses are rewritten for the next hop. Every
// other frame is bridged by an exact match on its destination MAC. The NIC
// transmits every frame; one that matches nothing, or whose TTL runs out,
// goes to the host port.
#include <core.p4>
#include <pna.p4>

typedef bit<48> EthernetAddress;
typedef bit<32> IPv4Address;

const PortId_t HOST_PORT = (PortId_t) 32w0;

const bit<16> ETHERTYPE_IPV4 = 0x0800;

header ethernet_t {
    EthernetAddress dstAddr;
    EthernetAddress srcAddr;
    bit<16>         etherType;
}

header ipv4_t {
    bit<4>      version;
    bit<4>      ihl;
    bit<8>      diffserv;
    bit<16>     totalLen;
    bit<16>     identification;
    bit<3>      flags;
    bit<13>     fragOffset;
    bit<8>      ttl;
    bit<8>      protocol;
    bit<16>     hdrChecksum;
    IPv4Address srcAddr;
    IPv4Address dstAddr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
}

struct metadata_t {
    bool route;
}

parser MainParserImpl(packet_in pkt,
                      out headers_t hdr,
                      inout metadata_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.route = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }

    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        verify(hdr.ipv4.version == 4, error.HeaderTooShort);
        transition accept;
    }
}

control MainControlImpl(inout headers_t hdr,
                        inout metadata_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) routed_packets;

    action to_host() {
        send_to_port(HOST_PORT);
    }

    action set_router_mac() {
        meta.route = true;
    }

    action l2_forward(PortId_t port) {
        send_to_port(port);
    }

    action l3_forward(EthernetAddress next_hop_mac, EthernetAddress router_mac, PortId_t port) {
        routed_packets.count();
        hdr.ethernet.srcAddr = router_mac;
        hdr.ethernet.dstAddr = next_hop_mac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }

    table router_mac {
        key = {
            hdr.ethernet.dstAddr: exact;
        }
        actions = {
            set_router_mac;
            NoAction;
        }
        const default_action = NoAction();
        size = 64;
    }

    table mac_table {
        key = {
            hdr.ethernet.dstAddr: exact;
        }
        actions = {
            l2_forward;
            to_host;
        }
        const default_action = to_host();
        size = 4096;
    }

    table ipv4_lpm {
        key = {
            hdr.ipv4.dstAddr: lpm;
        }
        actions = {
            l3_forward;
            to_host;
        }
        const default_action = to_host();
        pna_direct_counter = routed_packets;
        size = 1024;
    }

    apply {
        router_mac.apply();
        if (meta.route && hdr.ipv4.isValid()) {
            if (hdr.ipv4.ttl <= 1) {
                to_host();
            } else {
                ipv4_lpm.apply();
            }
        } else {
            mac_table.apply();
        }
    }
}

control MainDeparserImpl(packet_out pkt,
                         inout headers_t hdr,
                         in metadata_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
