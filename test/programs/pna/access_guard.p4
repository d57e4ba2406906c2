// First-hop security for the VMs behind a NIC: host vports are access
// ports, network ports and the snooping agent's vport are trusted. DHCP (both
// versions) is punted to the agent, which learns the bindings from the
// servers' answers and installs them; an access port answering DHCP or
// sending router advertisements or redirects is dropped (RA guard). Every
// ARP, IPv4 and IPv6 packet of an access port must come from a bound (port,
// MAC, IP) triple; link-local and unspecified IPv6 sources are the only
// exceptions. DHCP punts are rate-limited per port, and each port keeps, in
// registers, how many spoofed packets it sent and when the last one came.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP  = 0x0806;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP    = 17;
const bit<8>  PROTO_ICMP6  = 58;
const bit<16> DHCP_SERVER  = 67;
const bit<16> DHCP_CLIENT  = 68;
const bit<16> DHCP6_CLIENT = 546;
const bit<16> DHCP6_SERVER = 547;
const PortId_t AGENT_VPORT = (PortId_t) 32w0xfff1;
const bit<32> PORT_SLOTS = 256;

enum bit<2> PortRole_t {
    UNKNOWN = 0,
    ACCESS  = 1,
    TRUSTED = 2
}

// What the guard decided; the value indexes the verdict counter.
enum bit<8> Verdict_t {
    FORWARD      = 0,
    PUNT_DHCP    = 1,
    ROGUE_SERVER = 2,
    RA_GUARD     = 3,
    SPOOFED      = 4,
    RATE_LIMITED = 5,
    NO_PORT      = 6,
    MALFORMED    = 7
}
enum bit<2> V6Source_t {
    GLOBAL      = 0,
    LINK_LOCAL  = 1,
    UNSPECIFIED = 2
}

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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}
header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header icmp6_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

// The fixed part of a DHCPv4 message up to the client's hardware address.
header dhcp_t {
    bit<8>  op;
    bit<8>  htype;
    bit<8>  hlen;
    bit<8>  hops;
    bit<32> xid;
    bit<16> secs;
    bit<16> flags;
    bit<32> ciaddr;
    bit<32> yiaddr;
    bit<32> siaddr;
    bit<32> giaddr;
    bit<48> chaddr;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  tags;
    arp_t      arp;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    udp_t      udp;
    icmp6_t    icmp6;
    dhcp_t     dhcp;
}

struct meta_t {
    PortRole_t role;
    bit<12>    vlan;
    PortId_t   uplink;
    bit<32>    claimedIp4;
    Verdict_t  verdict;
    V6Source_t v6source;
}

// ICMPv6 and UDP above either IP version; DHCP is read only on its ports.
parser L4Parser(packet_in pkt, out udp_t udp, out icmp6_t icmp6, out dhcp_t dhcp,
                in bit<8> proto) {
    state start {
        transition select(proto) {
            PROTO_UDP: parse_udp;
            PROTO_ICMP6: parse_icmp6;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(udp);
        transition select(udp.dstPort) {
            DHCP_SERVER: parse_dhcp;
            DHCP_CLIENT: parse_dhcp;
            default: accept;
        }
    }
    state parse_dhcp {
        pkt.extract(dhcp);
        transition accept;
    }
    state parse_icmp6 {
        pkt.extract(icmp6);
        transition accept;
    }
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    L4Parser() l4;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_tag;
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_tag {
        pkt.extract(hdr.tags.next);
        transition select(hdr.tags.last.etherType) {
            ETHERTYPE_VLAN: parse_tag;
            ETHERTYPE_ARP: parse_arp;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset) {
            (4w5, 13w0): parse_l4_v4;
            default: accept;
        }
    }
    state parse_l4_v4 {
        l4.apply(pkt, hdr.udp, hdr.icmp6, hdr.dhcp, hdr.ipv4.protocol);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        l4.apply(pkt, hdr.udp, hdr.icmp6, hdr.dhcp, hdr.ipv6.nextHdr);
        transition accept;
    }
}

// A station may only speak for itself: the DHCP client address and the
// ARP sender must be the frame's own source.
bool claims_own_mac(in headers_t hdr) {
    if (hdr.dhcp.isValid()) {
        return hdr.dhcp.chaddr == hdr.ethernet.srcAddr;
    } else if (hdr.arp.isValid()) {
        return hdr.arp.senderHw == hdr.ethernet.srcAddr;
    }
    return true;
}

control GuardControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) v4_hits;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) v6_hits;
    Meter<bit<8>>(PORT_SLOTS, PNA_MeterType_t.PACKETS) dhcp_rate;
    Register<bit<32>, bit<8>>(PORT_SLOTS) spoof_count;
    Register<Timestamp_t, bit<8>>(PORT_SLOTS) last_spoof;

    action set_port(PortRole_t role, bit<12> vlan, PortId_t uplink) {
        meta.role = role;
        meta.vlan = vlan;
        meta.uplink = uplink;
    }
    table ports {
        key = { istd.input_port: exact @name("port"); }
        // A port the table does not know keeps the role UNKNOWN.
        actions = { set_port; NoAction; }
        default_action = NoAction();
        size = PORT_SLOTS;
    }
    action bound4() { }
    action unbound4() { meta.verdict = Verdict_t.SPOOFED; }
    // Filled by the agent from the DHCP acknowledgements it snoops, and by
    // the operator for static addresses; ARP senders are checked here too.
    table bindings4 {
        key = {
            istd.input_port : exact @name("port");
            hdr.ethernet.srcAddr : exact @name("mac");
            meta.claimedIp4 : exact @name("ip");
        }
        actions = { bound4; unbound4; }
        default_action = unbound4();
        pna_direct_counter = v4_hits;
        size = 8192;
    }
    action bound6() { }
    action unbound6() { }
    table bindings6 {
        key = {
            istd.input_port   : exact @name("port");
            hdr.ethernet.srcAddr : exact @name("mac");
            hdr.ipv6.srcAddr  : exact @name("ip");
        }
        actions = { bound6; unbound6; }
        default_action = unbound6();
        pna_direct_counter = v6_hits;
        size = 8192;
    }
    action classify_v6(V6Source_t c) { meta.v6source = c; }
    table v6_sources {
        key = { hdr.ipv6.srcAddr : ternary @name("src"); }
        actions = { classify_v6; }
        default_action = classify_v6(V6Source_t.GLOBAL);
        const entries = {
            128w0 &&& 128w0xffffffffffffffffffffffffffffffff : classify_v6(V6Source_t.UNSPECIFIED);
            128w0xfe800000000000000000000000000000 &&& 128w0xffc00000000000000000000000000000 :
                classify_v6(V6Source_t.LINK_LOCAL);
        }
    }
    // The MAC-to-port table of the trusted side; access ports all go up.
    action to_port(PortId_t port) { send_to_port(port); }
    action flood() { send_to_port(AGENT_VPORT); }
    table l2_forward {
        key = {
            meta.vlan : exact @name("vlan");
            hdr.ethernet.dstAddr : exact @name("dst");
        }
        actions = { to_port; flood; }
        default_action = flood();
        size = 16384;
    }
    // Server messages and router announcements may only come from the
    // trusted side.
    action rogue() { meta.verdict = Verdict_t.ROGUE_SERVER; }
    action ra_guard() { meta.verdict = Verdict_t.RA_GUARD; }
    action punt() { meta.verdict = Verdict_t.PUNT_DHCP; }
    action no_port() { meta.verdict = Verdict_t.NO_PORT; }
    table control_traffic {
        key = {
            meta.role : ternary @name("role");
            hdr.udp.isValid() : ternary @name("udp");
            hdr.udp.srcPort : ternary @name("sport");
            hdr.udp.dstPort : ternary @name("dport");
            hdr.icmp6.isValid() : ternary @name("icmp6");
            hdr.icmp6.type : range @name("icmp6_type");
        }
        actions = { rogue; ra_guard; punt; no_port; NoAction; }
        default_action = NoAction();
        const entries = {
            (PortRole_t.UNKNOWN, _, _, _, _, _) : no_port();
            (PortRole_t.ACCESS, true, DHCP_SERVER, _, false, _) : rogue();
            (PortRole_t.ACCESS, true, DHCP6_SERVER, _, false, _) : rogue();
            // Router advertisement, neighbour redirect.
            (PortRole_t.ACCESS, false, _, _, true, 134 .. 134) : ra_guard();
            (PortRole_t.ACCESS, false, _, _, true, 137 .. 137) : ra_guard();
            (_, true, _, DHCP_SERVER, false, _) : punt();
            (_, true, _, DHCP_CLIENT, false, _) : punt();
            (_, true, _, DHCP6_SERVER, false, _) : punt();
            (_, true, _, DHCP6_CLIENT, false, _) : punt();
        }
    }

    apply {
        meta.verdict = Verdict_t.FORWARD;
        bit<8> slot = (bit<8>) ((bit<32>) istd.input_port)[7:0];
        ports.apply();
        control_traffic.apply();
        // A frame the parser gave up on (a third tag, say) was not checked.
        if (istd.parser_error != error.NoError) { meta.verdict = Verdict_t.MALFORMED; }
        if (meta.verdict == Verdict_t.PUNT_DHCP) {
            if (!claims_own_mac(hdr)) {
                meta.verdict = Verdict_t.SPOOFED;
            } else if (meta.role == PortRole_t.ACCESS &&
                       dhcp_rate.execute(slot) == PNA_MeterColor_t.RED) {
                meta.verdict = Verdict_t.RATE_LIMITED;
            }
        } else if (meta.verdict == Verdict_t.FORWARD && meta.role == PortRole_t.ACCESS) {
            if (!claims_own_mac(hdr)) {
                meta.verdict = Verdict_t.SPOOFED;
            } else if (hdr.arp.isValid() || hdr.ipv4.isValid()) {
                meta.claimedIp4 = hdr.arp.isValid() ? hdr.arp.senderIp : hdr.ipv4.srcAddr;
                bindings4.apply();
            } else if (hdr.ipv6.isValid()) {
                v6_sources.apply();
                if (meta.v6source == V6Source_t.GLOBAL) {
                    switch (bindings6.apply().action_run) {
                        unbound6: {
                            // A link-local source is the only one a station
                            // may use before it has a binding.
                            meta.verdict = Verdict_t.SPOOFED;
                        }
                        default: { }
                    }
                }
            }
        }

        verdicts.count((bit<8>) meta.verdict);
        if (meta.verdict == Verdict_t.SPOOFED) {
            spoof_count.write(slot, spoof_count.read(slot) |+| 1);
            last_spoof.write(slot, istd.timestamp);
            drop_packet();
        } else if (meta.verdict == Verdict_t.PUNT_DHCP) {
            send_to_port(AGENT_VPORT);
        } else if (meta.verdict != Verdict_t.FORWARD) {
            drop_packet();
        } else if (meta.role == PortRole_t.ACCESS) {
            send_to_port(meta.uplink);
        } else {
            l2_forward.apply();
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    // The headers in the order of the struct, which is the packet's.
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
