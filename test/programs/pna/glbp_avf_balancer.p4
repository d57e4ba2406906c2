// The active virtual gateway (AVG) of a GLBP group, offloaded to the NIC.
// Hosts ARP for the group's virtual gateway address; the NIC answers each
// request itself with the virtual MAC of one of the group's forwarders
// (AVFs), taking them in turn (a register holds the next one) among the
// forwarders the controller lists as active, so that the hosts spread over
// the gateways. Frames to a forwarder's virtual MAC are counted per
// forwarder and sent up the forwarder's own link. GLBP hellos (UDP 3222 to
// 224.0.0.102) of the other gateways go to the host, where the GLBP daemon
// checks their MD5 authentication and runs the election; the NIC counts
// apart the hellos whose first TLV is not the authentication TLV.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<8>  PROTO_UDP = 17;
const bit<16> GLBP_PORT = 3222;
const bit<32> GLBP_GROUP_ADDR = 0xe0000066;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const bit<16> ARP_REQUEST = 1;
const bit<16> ARP_REPLY = 2;
const bit<32> GROUPS = 1024;

// Every virtual MAC of GLBP is 0007.b40G.GGFF: a 10-bit group number and
// the forwarder's number.
const bit<30> GLBP_VMAC_PREFIX = 30w0x0007b4 << 6;

bit<48> glbp_vmac(in bit<10> group, in bit<8> forwarder) {
    return GLBP_VMAC_PREFIX ++ group ++ forwarder;
}

enum bit<8> GlbpTlv_t {
    HELLO    = 1,
    REQ_RESP = 2,
    AUTH     = 3,
    NAME     = 4
}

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
    bit<48> senderMac;
    bit<32> senderIp;
    bit<48> targetMac;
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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header glbp_t {
    bit<8>  version;
    bit<8>  unknown1;
    bit<16> group;
    bit<16> unknown2;
    bit<48> ownerId;
}

header glbp_tlv_t {
    GlbpTlv_t tlvType;
    bit<8>    length;
}

struct headers_t {
    ethernet_t ethernet;
    arp_t      arp;
    ipv4_t     ipv4;
    udp_t      udp;
    glbp_t     glbp;
    glbp_tlv_t first_tlv;
}

struct metadata_t {
    bit<10> group;
    bit<8>  forwarder;
    bool    to_vmac;
}

parser AvgParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        meta.to_vmac = hdr.ethernet.dstAddr[47:18] == GLBP_VMAC_PREFIX;
        meta.group = hdr.ethernet.dstAddr[17:8];
        meta.forwarder = hdr.ethernet.dstAddr[7:0];
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.dstAddr, hdr.ipv4.protocol) {
            (GLBP_GROUP_ADDR, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            GLBP_PORT: parse_glbp;
            default: accept;
        }
    }
    state parse_glbp {
        pkt.extract(hdr.glbp);
        pkt.extract(hdr.first_tlv);
        transition accept;
    }
}

control AvgControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<10>>(GROUPS) last_forwarder;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS_AND_BYTES) forwarded;
    Counter<bit<32>, bit<1>>(2, PNA_CounterType_t.PACKETS) hellos;

    bit<10> group = 0;
    bit<8>  last = 0;

    action gateway(bit<10> grp) {
        group = grp;
    }
    // The virtual gateway addresses this AVG serves, one group each.
    table virtual_gateways {
        key = { hdr.arp.targetIp : exact @name("vip"); }
        actions = { gateway; NoAction; }
        default_action = NoAction();
        size = 256;
    }

    action next(bit<8> forwarder) {
        meta.forwarder = forwarder;
    }
    action none_active() { }
    // The active forwarder after each one, per group, in a ring the
    // controller keeps as forwarders come and go.
    table rotation {
        key = {
            group : exact @name("group");
            last  : exact @name("last");
        }
        actions = { next; none_active; }
        default_action = none_active();
        size = 4096;
    }

    action uplink(PortId_t port) {
        send_to_port(port);
    }
    table forwarder_links {
        key = {
            meta.group     : exact @name("group");
            meta.forwarder : exact @name("forwarder");
        }
        actions = { uplink; }
        default_action = uplink(HOST_VPORT);
        size = 4;
    }

    action arp_reply(bit<48> vmac) {
        hdr.arp.opcode = ARP_REPLY;
        hdr.arp.targetMac = hdr.arp.senderMac;
        bit<32> ip = hdr.arp.targetIp;
        hdr.arp.targetIp = hdr.arp.senderIp;
        hdr.arp.senderIp = ip;
        hdr.arp.senderMac = vmac;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = vmac;
        send_to_port(istd.input_port);
    }

    apply {
        send_to_port(HOST_VPORT);
        if (hdr.arp.isValid()) {
            if (hdr.arp.opcode != ARP_REQUEST || virtual_gateways.apply().miss) {
                return;
            }
            // The next active forwarder after the one answered last; with
            // none active the host's daemon answers.
            last = last_forwarder.read(group);
            switch (rotation.apply().action_run) {
                next: {
                    last_forwarder.write(group, meta.forwarder);
                    arp_reply(glbp_vmac(group, meta.forwarder));
                }
                none_active: { }
            }
        } else if (hdr.glbp.isValid()) {
            hellos.count(hdr.first_tlv.tlvType == GlbpTlv_t.AUTH ? 1w0 : 1w1);
        } else if (meta.to_vmac) {
            forwarded.count(meta.forwarder);
            forwarder_links.apply();
        }
    }
}

control AvgDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.glbp);
        pkt.emit(hdr.first_tlv);
    }
}

PNA_NIC(AvgParser(), AvgControl(), AvgDeparser()) main;
