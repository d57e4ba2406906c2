// The packet I/O path between the NIC and a control-plane agent on the
// host. Packets from the network that the agent must see (LACP, LLDP,
// ARP for the NIC's own addresses, and anything a trap rule names) are
// punted to the agent's vport with a packet-in header in front, which
// says why and on which port the packet came in. Packets the agent sends
// carry a packet-out header that names the egress port, or asks for the
// normal lookup; the header is taken off before the packet leaves.
#include <core.p4>
#include <pna.p4>

const PortId_t AGENT_VPORT = (PortId_t)0x100;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<16> ETHERTYPE_SLOW = 0x8809;
const bit<16> ETHERTYPE_LLDP = 0x88CC;
const bit<16> ETHERTYPE_CPU = 0x88B6;    // local experimental

enum bit<8> PuntReason_t {
    NONE     = 0,
    LACP     = 1,
    LLDP     = 2,
    ARP      = 3,
    TRAP     = 4,
    NO_ROUTE = 5
}

@controller_header("packet_in")
header packet_in_t {
    PuntReason_t reason;
    bit<8>       pad;
    bit<32>      ingressPort;
}

@controller_header("packet_out")
header packet_out_t {
    bit<32> egressPort;
    bit<1>  useLookup;
    bit<7>  pad;
}

header cpu_tag_t { bit<16> etherType; }   // in front of packet_out
header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header arp_t {
    bit<16> hwType; bit<16> protoType; bit<8> hwLen; bit<8> protoLen;
    bit<16> op; bit<48> sha; bit<32> spa; bit<48> tha; bit<32> tpa;
}

struct headers_t {
    packet_in_t  packet_in;
    cpu_tag_t    cpu;
    packet_out_t packet_out;
    ethernet_t   ethernet;
    arp_t        arp;
}
struct metadata_t { PuntReason_t reason; }

parser IoParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        transition select(istd.input_port == AGENT_VPORT, pkt.lookahead<bit<16>>()) {
            (true, ETHERTYPE_CPU): parse_packet_out;
            default: parse_ethernet;
        }
    }
    state parse_packet_out {
        pkt.extract(hdr.cpu);
        pkt.extract(hdr.packet_out);
        transition parse_ethernet;
    }
    state parse_ethernet {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_ARP: parse_arp;
            default: accept;
        }
    }
    state parse_arp {
        pkt.extract(hdr.arp);
        transition accept;
    }
}

control IoControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, PuntReason_t>(8, PNA_CounterType_t.PACKETS) punts;

    action punt(PuntReason_t reason) { meta.reason = reason; }
    table traps {
        key = {
            hdr.ethernet.dst       : ternary @name("dst");
            hdr.ethernet.etherType : ternary @name("ether_type");
            hdr.arp.tpa            : ternary @name("arp_target");
        }
        actions = { punt; NoAction; }
        const default_action = NoAction();
        const entries = {
            (48w0x0180C2000002, ETHERTYPE_SLOW, _) : punt(PuntReason_t.LACP);
            (48w0x0180C200000E, ETHERTYPE_LLDP, _) : punt(PuntReason_t.LLDP);
        }
        size = 64;
    }

    action forward(PortId_t port) { send_to_port(port); }
    action to_agent() { meta.reason = PuntReason_t.NO_ROUTE; }
    table l2 {
        key = { hdr.ethernet.dst : exact @name("dst"); }
        actions = { forward; to_agent; }
        const default_action = to_agent();
        size = 4096;
    }

    apply {
        if (hdr.packet_out.isValid()) {
            bool direct = hdr.packet_out.useLookup == 0;
            PortId_t port = (PortId_t)hdr.packet_out.egressPort;
            hdr.cpu.setInvalid();
            hdr.packet_out.setInvalid();
            if (direct) {
                send_to_port(port);
                return;
            }
        } else {
            traps.apply();
        }
        if (meta.reason == PuntReason_t.NONE) {
            l2.apply();
        }
        if (meta.reason != PuntReason_t.NONE) {
            punts.count(meta.reason);
            hdr.packet_in.setValid();
            hdr.packet_in.reason = meta.reason;
            hdr.packet_in.pad = 0;
            hdr.packet_in.ingressPort = (bit<32>)istd.input_port;
            send_to_port(AGENT_VPORT);
        }
    }
}

control IoDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.packet_in);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.arp);
    }
}

PNA_NIC(IoParser(), IoControl(), IoDeparser()) main;
