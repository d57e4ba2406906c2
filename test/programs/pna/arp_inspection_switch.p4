// Dynamic ARP inspection on the VLANs of a PNA NIC switch. ARP from a
// trusted port (an uplink, the host) passes as it is. ARP from an untrusted
// port is rate-limited per port by a meter and then checked: the sender's
// hardware address must be the frame's source, a reply's target address
// the frame's destination, the sender's IP address a unicast one, and the
// pair of sender addresses must be one the binding table learnt (from DHCP
// snooping, in the controller) on that port and VLAN, or one of the static
// entries of the VLAN's ACL. A packet that fails goes nowhere and is
// counted under its reason. Other frames are bridged per VLAN.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<16> ARP_HTYPE_ETHERNET = 1;
const bit<16> ARP_PTYPE_IPV4 = 0x0800;
const bit<16> ARP_REQUEST = 1;
const bit<16> ARP_REPLY = 2;

#define PORTS 64
typedef bit<6> PortIndex_t;
const bool PORTS_FIT = static_assert(PORTS == 1 << 6, "port index width");

const PortId_t HOST_PORT = (PortId_t) 32w0;

enum bit<4> Reason_t {
    PASSED         = 0,
    TRUSTED        = 1,
    RATE           = 2,
    SOURCE_MAC     = 3,
    TARGET_MAC     = 4,
    BAD_SENDER_IP  = 5,
    NO_BINDING     = 6,
    ACL_DENY       = 7,
    MALFORMED      = 8
}

enum PortTrust_t { UNTRUSTED, TRUSTED }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header arp_t {
    bit<16> htype;
    bit<16> ptype;
    bit<8>  hlen;
    bit<8>  plen;
    bit<16> oper;
    bit<48> sha;
    bit<32> spa;
    bit<48> tha;
    bit<32> tpa;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    arp_t      arp;
}

struct port_info_t {
    PortIndex_t index;
    PortTrust_t trust;
    bit<12>     nativeVlan;
}

struct metadata_t {
    port_info_t port;
    bit<12>     vid;
    Reason_t    reason;
}

parser DaiParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_ARP: parse_arp;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_ARP: parse_arp;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
}

// The checks that need no table, in the order the switch reports them.
Reason_t frame_checks(in ethernet_t eth, in arp_t arp) {
    if (arp.htype != ARP_HTYPE_ETHERNET || arp.ptype != ARP_PTYPE_IPV4 ||
        arp.hlen != 6 || arp.plen != 4) {
        return Reason_t.MALFORMED;
    }
    if (arp.oper != ARP_REQUEST && arp.oper != ARP_REPLY) {
        return Reason_t.MALFORMED;
    }
    if (arp.sha != eth.srcAddr) {
        return Reason_t.SOURCE_MAC;
    }
    if (arp.oper == ARP_REPLY && arp.tha != eth.dstAddr) {
        return Reason_t.TARGET_MAC;
    }
    return Reason_t.PASSED;
}

// The sender address of an ARP packet must be one a host may own.
control SenderAddress(in bit<32> spa, inout Reason_t reason) {
    action bad() {
        reason = Reason_t.BAD_SENDER_IP;
    }
    table sender_ip {
        key = { spa : ternary @name("spa"); }
        actions = { bad; NoAction; }
        const default_action = NoAction();
        const entries = {
            32w0x00000000 &&& 32w0xff000000 : bad();
            32w0x7f000000 &&& 32w0xff000000 : bad();
            32w0xe0000000 &&& 32w0xf0000000 : bad();
            32w0xf0000000 &&& 32w0xf0000000 : bad();
        }
    }
    apply {
        sender_ip.apply();
    }
}

control DaiControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Meter<PortIndex_t>(PORTS, PNA_MeterType_t.PACKETS) arp_rate;
    Counter<bit<64>, Reason_t>(16, PNA_CounterType_t.PACKETS) reasons;
    Counter<bit<32>, PortIndex_t>(PORTS, PNA_CounterType_t.PACKETS) port_drops;
    SenderAddress() sender;

    action port_profile(PortIndex_t index, bit<1> trusted, bit<12> native_vlan) {
        meta.port.index = index;
        meta.port.trust = trusted == 1 ? PortTrust_t.TRUSTED : PortTrust_t.UNTRUSTED;
        meta.port.nativeVlan = native_vlan;
    }
    table ports {
        key = { istd.input_port : exact @name("port"); }
        actions = { port_profile; }
        // An unknown port is untrusted, on the default VLAN.
        const default_action = port_profile(63, 0, 1);
        size = PORTS;
    }

    action bound() {}
    action not_bound() {
        meta.reason = Reason_t.NO_BINDING;
    }
    table bindings {
        key = {
            meta.vid         : exact @name("vid");
            hdr.arp.spa      : exact @name("ip");
            hdr.arp.sha      : exact @name("mac");
            meta.port.index  : exact @name("port");
        }
        actions = { bound; not_bound; }
        const default_action = not_bound();
        size = 8192;
    }

    // Static entries for hosts with fixed addresses, per VLAN; they are
    // looked at only when the binding table has no entry.
    action permit() {
        meta.reason = Reason_t.PASSED;
    }
    action deny() {
        meta.reason = Reason_t.ACL_DENY;
    }
    table arp_acl {
        key = {
            meta.vid    : exact @name("vid");
            hdr.arp.spa : lpm @name("spa");
        }
        actions = { permit; deny; }
        const default_action = deny();
        size = 512;
    }

    action bridge(PortId_t port) {
        send_to_port(port);
    }
    action flood() {
        send_to_port(HOST_PORT);
    }
    table fdb {
        key = {
            meta.vid             : exact @name("vid");
            hdr.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { bridge; flood; }
        const default_action = flood();
        size = 16384;
    }

    apply {
        ports.apply();
        meta.vid = hdr.vlan.isValid() ? hdr.vlan.vid : meta.port.nativeVlan;
        meta.reason = Reason_t.PASSED;

        if (hdr.arp.isValid()) {
            if (meta.port.trust == PortTrust_t.TRUSTED) {
                meta.reason = Reason_t.TRUSTED;
            } else if (arp_rate.execute(meta.port.index) == PNA_MeterColor_t.RED) {
                meta.reason = Reason_t.RATE;
            } else {
                meta.reason = frame_checks(hdr.ethernet, hdr.arp);
                if (meta.reason == Reason_t.PASSED) {
                    sender.apply(hdr.arp.spa, meta.reason);
                }
                if (meta.reason == Reason_t.PASSED) {
                    switch (bindings.apply().action_run) {
                        not_bound: {
                            arp_acl.apply();
                        }
                        bound: {}
                    }
                }
            }
            reasons.count(meta.reason);
            if (meta.reason != Reason_t.PASSED && meta.reason != Reason_t.TRUSTED) {
                port_drops.count(meta.port.index);
                drop_packet();
                return;
            }
        }
        fdb.apply();
    }
}

control DaiDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.arp);
    }
}

PNA_NIC(DaiParser(), DaiControl(), DaiDeparser()) main;
