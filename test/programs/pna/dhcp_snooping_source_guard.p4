// DHCP snooping with IPv4 source guard on host vports: server replies only from trusted ports, and IP/ARP traffic from hosts must match a learned binding.
// Replies (offer/ack/nak) from an untrusted port are dropped; a client
// message whose chaddr differs from the Ethernet source is dropped. Every
// IPv4 or ARP packet from a host vport must match a (vport, MAC, IPv4)
// binding, except DHCP client messages themselves. The binding table ages
// out entries through the control plane. Violations are timestamped per
// vport in a register and counted per binding hit.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP  = 0x0806;
const bit<8>  PROTO_UDP = 17;
const bit<16> DHCP_SERVER_PORT = 67;
const bit<16> DHCP_CLIENT_PORT = 68;
const bit<8>  BOOTREQUEST = 1;
const bit<8>  BOOTREPLY = 2;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;

header ethernet_t {
    mac_t   dstAddr;
    mac_t   srcAddr;
    bit<16> etherType;
}

header arp_t {
    bit<16> htype;
    bit<16> ptype;
    bit<8>  hlen;
    bit<8>  plen;
    bit<16> oper;
    mac_t   sha;
    ip4_t   spa;
    mac_t   tha;
    ip4_t   tpa;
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
    ip4_t   srcAddr;
    ip4_t   dstAddr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The fixed part of a BOOTP/DHCP message up to the client hardware address.
header bootp_t {
    bit<8>  op;
    bit<8>  htype;
    bit<8>  hlen;
    bit<8>  hops;
    bit<32> xid;
    bit<16> secs;
    bit<16> flags;
    ip4_t   ciaddr;
    ip4_t   yiaddr;
    ip4_t   siaddr;
    ip4_t   giaddr;
    mac_t   chaddr;
}

struct headers_t {
    ethernet_t ethernet;
    arp_t      arp;
    ipv4_t     ipv4;
    udp_t      udp;
    bootp_t    bootp;
}

struct metadata_t {
    mac_t  claimed_mac;
    ip4_t  claimed_ip;
    bool   trusted;
    bool   violation;
}

error { NotEthernetArp, BadBootpHlen }

parser SnoopParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.claimed_mac = hdr.ethernet.srcAddr;
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_ARP: parse_arp;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        verify(hdr.arp.htype == 1 && hdr.arp.ptype == ETHERTYPE_IPV4 &&
               hdr.arp.hlen == 6 && hdr.arp.plen == 4, error.NotEthernetArp);
        meta.claimed_mac = hdr.arp.sha;
        meta.claimed_ip = hdr.arp.spa;
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.claimed_ip = hdr.ipv4.srcAddr;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort ++ hdr.udp.dstPort) {
            DHCP_CLIENT_PORT ++ DHCP_SERVER_PORT: parse_bootp;
            DHCP_SERVER_PORT ++ DHCP_CLIENT_PORT: parse_bootp;
            DHCP_SERVER_PORT ++ DHCP_SERVER_PORT: parse_bootp;
            default: accept;
        }
    }
    state parse_bootp {
        pkt.extract(hdr.bootp);
        verify(hdr.bootp.htype != 1 || hdr.bootp.hlen == 6, error.BadBootpHlen);
        transition accept;
    }
}

control SnoopControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Register<Timestamp_t, bit<8>>(256) last_violation;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) binding_hits;

    action trust() { meta.trusted = true; }
    action distrust() { meta.trusted = false; }
    table port_trust {
        key = { istd.input_port : exact @name("port"); }
        actions = { trust; distrust; }
        default_action = distrust();
        size = 256;
    }

    action bound() { }
    action unbound() { meta.violation = true; }
    table bindings {
        key = {
            istd.input_port  : exact @name("port");
            meta.claimed_mac : exact @name("mac");
            meta.claimed_ip  : exact @name("ip");
        }
        actions = { bound; @defaultonly unbound; }
        default_action = unbound();
        pna_direct_counter = binding_hits;
        pna_idle_timeout = PNA_IdleTimeout_t.NOTIFY_CONTROL;
        size = 8192;
    }

    action forward(PortId_t port) { send_to_port(port); }
    table l2_forward {
        key = { hdr.ethernet.dstAddr : exact @name("dst"); }
        actions = { forward; }
        default_action = forward((PortId_t)32w0);
        size = 4096;
    }

    apply {
        meta.violation = istd.parser_error != error.NoError;
        port_trust.apply();
        if (hdr.bootp.isValid()) {
            if (hdr.bootp.op == BOOTREPLY && !meta.trusted) {
                meta.violation = true;
            } else if (hdr.bootp.op == BOOTREQUEST && !meta.trusted &&
                       hdr.bootp.chaddr != hdr.ethernet.srcAddr) {
                meta.violation = true;
            } else if (hdr.bootp.op == BOOTREPLY) {
                // the control plane learns bindings from the server's replies
                mirror_packet((MirrorSlotId_t)8w1, PNA_MIRROR_SESSION_TO_CPU);
            }
        } else if (!meta.trusted && (hdr.ipv4.isValid() || hdr.arp.isValid())) {
            // gratuitous ARP probes carry 0.0.0.0 and need no binding
            if (!(hdr.arp.isValid() && hdr.arp.spa == 0)) {
                bindings.apply();
            }
        }
        if (meta.violation) {
            last_violation.write((bit<8>)(bit<32>)istd.input_port, istd.timestamp);
            drop_packet();
            return;
        }
        l2_forward.apply();
    }
}

control SnoopDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bootp);
    }
}

PNA_NIC(SnoopParser(), SnoopControl(), SnoopDeparser()) main;
