// MAC address translation for a wireless client bridge. A Wi-Fi client
// station may send only frames with its own MAC address as the source, so
// a bridge that joins wired devices (port 1) to an access point through
// its station uplink (port 0) must masquerade them: upstream, the source
// MAC of every frame, and the sender hardware address of ARP, become the
// bridge's; downstream, a unicast IPv4 frame or ARP reply to the bridge's
// address gets the device's MAC back, found by the IPv4 address (the
// controller keeps the bindings, from DHCP and ARP it sees). Broadcast and
// multicast pass unchanged, and a frame to the bridge's address for no
// known device goes to the bridge's own stack.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<16> ARP_REPLY = 2;

error {
    NotEthernetArp
}

const PortId_t STATION_PORT = (PortId_t)32w0;
const PortId_t WIRED_PORT = (PortId_t)32w1;
const PortId_t HOST_PORT = (PortId_t)32w0xf0;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header arp_t {
    bit<16> hwType;
    bit<16> protoType;
    bit<8>  hwLen;
    bit<8>  protoLen;
    bit<16> opcode;
    bit<48> senderHw;
    bit<32> senderIp;
    bit<48> targetHw;
    bit<32> targetIp;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

struct headers_t {
    ethernet_t ethernet;
    arp_t      arp;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<48> bridgeMac;
    bit<32> deviceIp;
    bool    known;
}

parser BridgeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        verify(hdr.arp.hwType == 1 && hdr.arp.protoType == ETHERTYPE_IPV4 &&
               hdr.arp.hwLen == 6 && hdr.arp.protoLen == 4, error.NotEthernetArp);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control BridgeControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) translated;

    action set_bridge_mac(bit<48> mac) {
        meta.bridgeMac = mac;
    }
    table bridge {
        actions = { set_bridge_mac; }
        default_action = set_bridge_mac(0x020000000001);
    }

    action to_device(bit<48> deviceMac) {
        meta.known = true;
        hdr.ethernet.dstAddr = deviceMac;
    }
    action unknown_device() {
        meta.known = false;
    }
    table devices {
        key = { meta.deviceIp : exact; }
        actions = { to_device; unknown_device; }
        const default_action = unknown_device();
        size = 256;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        bridge.apply();
        if (istd.input_port == WIRED_PORT) {
            hdr.ethernet.srcAddr = meta.bridgeMac;
            if (hdr.arp.isValid()) {
                hdr.arp.senderHw = meta.bridgeMac;
                translated.count(1);
            } else {
                translated.count(0);
            }
            send_to_port(STATION_PORT);
            return;
        }
        if (istd.input_port != STATION_PORT) {
            // The bridge's own frames go out as they are.
            send_to_port(STATION_PORT);
            return;
        }
        send_to_port(WIRED_PORT);
        if (hdr.ethernet.dstAddr != meta.bridgeMac) {
            return;
        }
        if (hdr.ipv4.isValid()) {
            meta.deviceIp = hdr.ipv4.dstAddr;
        } else if (hdr.arp.isValid() && hdr.arp.opcode == ARP_REPLY) {
            meta.deviceIp = hdr.arp.targetIp;
        } else {
            send_to_port(HOST_PORT);
            return;
        }
        devices.apply();
        if (!meta.known) {
            send_to_port(HOST_PORT);
        } else if (hdr.arp.isValid()) {
            hdr.arp.targetHw = hdr.ethernet.dstAddr;
            translated.count(3);
        } else {
            translated.count(2);
        }
    }
}

control BridgeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(BridgeParser(), BridgeControl(), BridgeDeparser()) main;
