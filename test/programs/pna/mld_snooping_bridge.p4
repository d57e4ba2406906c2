// An IPv6 multicast-aware bridge on the PNA NIC (MLD snooping): listener
// reports and dones (MLDv1 and v2, behind a hop-by-hop header with the
// router alert) go to the agent, which fills the group table; multicast data
// is sent to the port the agent chose for its VLAN and group, unknown groups
// only to the router port of the VLAN, and unicast is bridged by address.
// Reports are counted per input port so that the agent can see a flood.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_HOP_BY_HOP = 0;
const bit<8>  NH_ICMPV6 = 58;

const bit<8> MLD_QUERY = 130;
const bit<8> MLD_REPORT = 131;
const bit<8> MLD_DONE = 132;
const bit<8> MLD2_REPORT = 143;

const PortId_t AGENT_VPORT = (PortId_t) 32w0xfffffff0;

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

// The eight bytes of a hop-by-hop header that holds only the router alert.
header hop_by_hop_t {
    bit<8>  nextHdr;
    bit<8>  hdrExtLen;
    bit<8>  optType;
    bit<8>  optLen;
    bit<16> optValue;
    bit<16> padding;
}

header icmpv6_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

struct headers_t {
    ethernet_t   ethernet;
    vlan_t       vlan;
    ipv6_t       ipv6;
    hop_by_hop_t hop_by_hop;
    icmpv6_t     icmpv6;
}

enum bit<8> Kind_t {
    OTHER = 0,
    LISTENER = 1,
    QUERY = 2
}

struct meta_t {
    bit<12> vid;
    Kind_t  kind;
}

parser SnoopParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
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
        transition select(hdr.ipv6.nextHdr) {
            NH_HOP_BY_HOP: parse_hop_by_hop;
            default: accept;
        }
    }
    // MLD messages carry the router alert; other hop-by-hop headers are
    // left in the payload.
    state parse_hop_by_hop {
        pkt.extract(hdr.hop_by_hop);
        transition select(hdr.hop_by_hop.nextHdr, hdr.hop_by_hop.hdrExtLen) {
            (NH_ICMPV6, 0): parse_icmpv6;
            default: accept;
        }
    }
    state parse_icmpv6 {
        pkt.extract(hdr.icmpv6);
        transition select(hdr.icmpv6.type) {
            MLD_REPORT: listener;
            MLD_DONE: listener;
            MLD2_REPORT: listener;
            MLD_QUERY: query;
            default: accept;
        }
    }
    state listener {
        meta.kind = Kind_t.LISTENER;
        transition accept;
    }
    state query {
        meta.kind = Kind_t.QUERY;
        transition accept;
    }
}

control SnoopControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) group_traffic;
    Register<bit<32>, PortId_t>(256) reports_seen;

    action to_port(PortId_t port) {
        send_to_port(port);
    }
    action to_group_port(PortId_t port) {
        group_traffic.count();
        send_to_port(port);
    }
    action to_agent() {
        send_to_port(AGENT_VPORT);
    }

    // Filled by the agent from the reports it sees; the low 32 bits of the
    // address name the group within its scope.
    table groups {
        key = {
            meta.vid                   : exact @name("vid");
            hdr.ipv6.dstAddr[31:0]     : exact @name("group");
        }
        actions = { to_group_port; @defaultonly NoAction; }
        const default_action = NoAction();
        pna_direct_counter = group_traffic;
        size = 4096;
    }
    // Where a VLAN's multicast router listens: queries come from there, and
    // groups nobody reported go only there (to the agent in a VLAN without
    // one: the target has no drop).
    table router_ports {
        key = { meta.vid : exact @name("vid"); }
        actions = { to_port; to_agent; }
        const default_action = to_agent();
        size = 4096;
    }
    table bridge {
        key = {
            meta.vid             : exact @name("vid");
            hdr.ethernet.dstAddr : exact @name("dmac");
        }
        actions = { to_port; to_agent; }
        const default_action = to_agent();
        size = 16384;
    }

    apply {
        if (meta.kind == Kind_t.LISTENER) {
            // The register is indexed by the low bits of the port number.
            PortId_t slot = (PortId_t) ((bit<32>) istd.input_port & 0xff);
            reports_seen.write(slot, reports_seen.read(slot) |+| 1);
            to_agent();
        } else if (meta.kind == Kind_t.QUERY) {
            // Queries reach the agent too, which answers for the bridge.
            to_agent();
        } else if (hdr.ipv6.isValid() && hdr.ethernet.dstAddr[47:32] == 0x3333) {
            if (!groups.apply().hit) {
                router_ports.apply();
            }
        } else {
            bridge.apply();
        }
    }
}

control SnoopDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(SnoopParser(), SnoopControl(), SnoopDeparser()) main;
