// IPv6 first-hop security for the VMs behind a NIC: router-advertisement
// guard and neighbour-discovery inspection. Router advertisements and
// redirects are accepted only from the trusted ports and VLANs the
// controller lists in a value set; from anywhere else they are dropped.
// Neighbour solicitations and advertisements from a VM must match its
// binding (port, VLAN, MAC and address); the link-layer address option,
// when there is one, must carry the frame's source MAC. A solicitation from
// the unspecified address (duplicate address detection) has no binding
// yet: its target must be free, or bound to this same VM. An advertisement
// may only speak for a target bound to its sender. One binding check,
// instantiated twice with its own table and verdict, serves both. Everything is counted per verdict.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<8>  PROTO_ICMP6 = 58;
const bit<8>  ND_HOP_LIMIT = 255;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

enum bit<8> Icmp6Type_t {
    ROUTER_SOLICIT = 133,
    ROUTER_ADVERT  = 134,
    NEIGH_SOLICIT  = 135,
    NEIGH_ADVERT   = 136,
    REDIRECT       = 137
}

enum bit<8> NdOption_t {
    SOURCE_LLA = 1,
    TARGET_LLA = 2
}

enum bit<3> Verdict_t {
    PASS          = 0,
    ROGUE_ROUTER  = 1,
    NO_BINDING    = 2,
    BAD_LLA       = 3,
    BAD_HOP_LIMIT = 4,
    TAKEN_TARGET  = 5,
    FOREIGN_TARGET = 6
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

header icmp6_t {
    Icmp6Type_t type;
    bit<8>      code;
    bit<16>     checksum;
}

// Solicitations and advertisements: flags (for an advertisement) and the
// target address.
header nd_t {
    bit<1>   router;
    bit<1>   solicited;
    bit<1>   override;
    bit<29>  reserved;
    bit<128> target;
}

header nd_lla_t {
    NdOption_t type;
    bit<8>     length;     // in units of 8 bytes: 1 for Ethernet
    bit<48>    mac;
}

struct headers_t {
    ethernet_t  ethernet;
    vlan_t      vlan;
    ipv6_t      ipv6;
    icmp6_t     icmp6;
    nd_t        nd;
    nd_lla_t[2] options;
}

struct port_vlan_t {
    bit<32>  port;
    bit<12>  vid;
}

struct metadata_t {
    bit<12>   vid;
    bool      trustedRouter;
    Verdict_t verdict;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<port_vlan_t>(16) router_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        meta.vid = hdr.vlan.vid;
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select((bit<32>)istd.input_port, meta.vid) {
            router_ports: trusted;
            default: parse_next;
        }
    }
    state trusted {
        meta.trustedRouter = true;
        transition parse_next;
    }
    state parse_next {
        transition select(hdr.ipv6.nextHdr) {
            PROTO_ICMP6: parse_icmp6;
            default: accept;
        }
    }
    state parse_icmp6 {
        pkt.extract(hdr.icmp6);
        transition select(hdr.icmp6.type) {
            Icmp6Type_t.NEIGH_SOLICIT: parse_nd;
            Icmp6Type_t.NEIGH_ADVERT: parse_nd;
            default: accept;
        }
    }
    state parse_nd {
        pkt.extract(hdr.nd);
        transition parse_options;
    }
    // Up to two link-layer address options; other options end the walk.
    state parse_options {
        bit<16> head = pkt.lookahead<bit<16>>();
        transition select(head) {
            0x0101: parse_lla;
            0x0201: parse_lla;
            default: accept;
        }
    }
    state parse_lla {
        pkt.extract(hdr.options.next);
        transition select(hdr.options.lastIndex) {
            1: accept;
            default: parse_options;
        }
    }
}

// Whether an address is bound to where the message came from, with the
// MAC of the binding; a failure gives the verdict of the instance.
control BindingCheck(in PortId_t port, in bit<12> vid, in bit<48> mac, in bit<128> addr,
                     inout Verdict_t verdict)(Verdict_t failure) {
    action bound(bit<48> boundMac) {
        if (boundMac != mac) {
            verdict = failure;
        }
    }
    action unbound() {
        verdict = failure;
    }
    table bindings {
        key = {
            port : exact @name("port");
            vid  : exact @name("vlan");
            addr : exact @name("address");
        }
        actions = { bound; @defaultonly unbound; }
        const default_action = unbound();
        size = 16384;
    }
    apply {
        if (verdict == Verdict_t.PASS) {
            bindings.apply();
        }
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    BindingCheck(Verdict_t.NO_BINDING) solicit_sources;
    BindingCheck(Verdict_t.FOREIGN_TARGET) advert_targets;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) verdicts;

    action taken() {
        meta.verdict = Verdict_t.TAKEN_TARGET;
    }
    action free_or_ours() { }
    // Duplicate address detection: who holds the target, if anyone.
    table targets {
        key = {
            hdr.nd.target   : exact @name("target");
            istd.input_port : optional @name("port");
        }
        actions = { taken; free_or_ours; }
        default_action = free_or_ours();
        size = 16384;
    }

    action forward() {
        send_to_port(HOST_VPORT);
    }
    action refuse() {
        drop_packet();
    }
    table enforce {
        key = { meta.verdict : exact @name("verdict"); }
        actions = { forward; refuse; }
        const entries = {
            Verdict_t.PASS : forward();
        }
        const default_action = refuse();
        pna_direct_counter = verdicts;
    }

    apply {
        meta.verdict = Verdict_t.PASS;
        if (hdr.icmp6.isValid()) {
            switch (hdr.icmp6.type) {
                Icmp6Type_t.ROUTER_ADVERT:
                Icmp6Type_t.REDIRECT: {
                    if (!meta.trustedRouter) {
                        meta.verdict = Verdict_t.ROGUE_ROUTER;
                    }
                }
                Icmp6Type_t.NEIGH_SOLICIT:
                Icmp6Type_t.NEIGH_ADVERT: {
                    if (hdr.ipv6.hopLimit != ND_HOP_LIMIT) {
                        meta.verdict = Verdict_t.BAD_HOP_LIMIT;
                    } else if (hdr.options[0].isValid() &&
                               hdr.options[0].type == NdOption_t.SOURCE_LLA &&
                               hdr.options[0].mac != hdr.ethernet.srcAddr) {
                        meta.verdict = Verdict_t.BAD_LLA;
                    } else if (hdr.ipv6.srcAddr == 0) {
                        // Only a solicitation may come from nowhere.
                        if (hdr.icmp6.type == Icmp6Type_t.NEIGH_SOLICIT) {
                            targets.apply();
                        } else {
                            meta.verdict = Verdict_t.NO_BINDING;
                        }
                    } else if (hdr.icmp6.type == Icmp6Type_t.NEIGH_SOLICIT) {
                        solicit_sources.apply(istd.input_port, meta.vid, hdr.ethernet.srcAddr,
                                              hdr.ipv6.srcAddr, meta.verdict);
                    } else {
                        advert_targets.apply(istd.input_port, meta.vid, hdr.ethernet.srcAddr,
                                             hdr.nd.target, meta.verdict);
                    }
                }
                default: { }
            }
        }
        enforce.apply();
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.icmp6);
        pkt.emit(hdr.nd);
        pkt.emit(hdr.options);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
