// A proxy-ARP responder on the PNA NIC.
//
// The NIC answers ARP requests for addresses that the control plane has
// published per VLAN (hosts behind the NIC, anycast gateways) with an ARP
// reply built in place, and sends it back out of the port it came in on.
// Replies, gratuitous ARPs and probes (sender address 0) go to the host vport
// untouched, so that the host's ARP cache still learns them. A sanity table
// with constant ternary entries refuses broadcast or multicast sender MACs.
// Malformed ARP (not Ethernet/IPv4) is counted and handed to the host as
// well. Every verdict is counted in an indirect counter, by verdict.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ip4_t;

const bit<16> ETHERTYPE_ARP  = 0x0806;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ARP_HTYPE_ETH  = 1;
const bit<16> ARP_PTYPE_IPV4 = 0x0800;

const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t UPLINK_PORT = (PortId_t) 32w1;

// The ARP operation, carried in the header itself.
enum bit<16> ArpOp_t {
    REQUEST = 1,
    REPLY   = 2
}

// Why a packet left the way it did; also the index of its counter cell.
enum bit<2> Verdict_t {
    ANSWERED  = 0,
    TO_HOST   = 1,
    REFUSED   = 2,
    MALFORMED = 3
}

error { NotEthernetIpv4 }

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header arp_t {
    bit<16> htype;
    bit<16> ptype;
    bit<8>  hlen;
    bit<8>  plen;
    ArpOp_t op;
    mac_t   sha;
    ip4_t   spa;
    mac_t   tha;
    ip4_t   tpa;
}

struct headers_t {
    ethernet_t eth;
    vlan_t     vlan;
    arp_t      arp;
}

struct meta_t {
    bit<12> vid;
}

parser ArpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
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
        verify(hdr.arp.htype == ARP_HTYPE_ETH && hdr.arp.ptype == ARP_PTYPE_IPV4 &&
               hdr.arp.hlen == 6 && hdr.arp.plen == 4, error.NotEthernetIpv4);
        transition accept;
    }
}

// A MAC address whose group bit is set cannot be a sender.
bool is_group_mac(in mac_t m) {
    return m[40:40] == 1;
}

control ArpControl(inout headers_t hdr, inout meta_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Verdict_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;

    action to_host(Verdict_t why) {
        verdicts.count(why);
        send_to_port(HOST_VPORT);
    }

    action refuse() {
        verdicts.count(Verdict_t.REFUSED);
        // Sent to the uplink untouched: the NIC cannot drop.
        send_to_port(UPLINK_PORT);
    }

    // Classifies the ARP message before any proxy lookup.
    table arp_sanity {
        key = {
            hdr.arp.op  : exact;
            hdr.arp.sha : ternary;
            hdr.arp.spa : ternary;
        }
        actions = { to_host; refuse; NoAction; }
        const default_action = NoAction();
        const entries = {
            (ArpOp_t.REPLY, _, _)                                  : to_host(Verdict_t.TO_HOST);
            (ArpOp_t.REQUEST, 48w0x010000000000 &&& 48w0x010000000000, _) : refuse();
            (ArpOp_t.REQUEST, _, 32w0)                             : to_host(Verdict_t.TO_HOST);
        }
    }

    // Turns the request into the reply for `mac`, in place.
    action answer(mac_t mac) {
        ip4_t asked = hdr.arp.tpa;
        hdr.arp.op = ArpOp_t.REPLY;
        hdr.arp.tha = hdr.arp.sha;
        hdr.arp.tpa = hdr.arp.spa;
        hdr.arp.sha = mac;
        hdr.arp.spa = asked;
        hdr.eth.dst = hdr.eth.src;
        hdr.eth.src = mac;
        verdicts.count(Verdict_t.ANSWERED);
        send_to_port(istd.input_port);
    }

    table proxy_hosts {
        key = {
            meta.vid    : exact;
            hdr.arp.tpa : lpm;
        }
        actions = { answer; @defaultonly NoAction; }
        const default_action = NoAction();
        size = 4096;
    }

    apply {
        if (!hdr.arp.isValid()) {
            send_to_port(UPLINK_PORT);
            exit;
        }
        if (istd.parser_error != error.NoError) {
            to_host(Verdict_t.MALFORMED);
            exit;
        }
        if (hdr.vlan.isValid()) {
            meta.vid = hdr.vlan.vid;
        } else {
            meta.vid = 0;
        }
        switch (arp_sanity.apply().action_run) {
            to_host: { exit; }
            refuse: { exit; }
            default: { }
        }
        // A gratuitous ARP announces the sender itself.
        if (hdr.arp.spa == hdr.arp.tpa || is_group_mac(hdr.eth.src)) {
            to_host(Verdict_t.TO_HOST);
            exit;
        }
        if (!proxy_hosts.apply().hit) {
            to_host(Verdict_t.TO_HOST);
        }
    }
}

control ArpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.arp);
    }
}

PNA_NIC(ArpParser(), ArpControl(), ArpDeparser()) main;
