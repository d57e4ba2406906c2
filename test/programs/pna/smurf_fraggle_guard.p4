// A guard against directed-broadcast amplification (Smurf over ICMP echo,
// Fraggle over UDP echo and chargen) on a NIC in front of a campus subnet
// router. Each local subnet is listed with its prefix; a packet to the
// subnet's broadcast address (all host bits set) or its network address
// is refused when it comes from the network, and counted by subnet. The
// host bits are found with a mask the subnet's entry gives. ICMP echo
// replies to a broadcast source, the other half of the attack, are refused
// too. A function tells whether an address is all-ones under a mask.
#include <core.p4>
#include <pna.p4>

typedef bit<32> ip4Addr_t;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; ip4Addr_t src; ip4Addr_t dst;
}
header icmp_t { bit<8> type; bit<8> code; bit<16> checksum; }
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; icmp_t icmp; udp_t udp; }

struct metadata_t {
    ip4Addr_t hostMask;
    bit<8>    subnet;
    bool      amplifier;
}

bool all_host_bits(in ip4Addr_t addr, in ip4Addr_t hostMask, in bool ones) {
    if (ones) {
        return (addr & hostMask) == hostMask;
    }
    return (addr & hostMask) == 0;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, 1): parse_icmp;
            (0, 17): parse_udp;
            default: accept;
        }
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        meta.amplifier = hdr.icmp.type == 8;      // echo request
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            7: amplifier;       // echo
            19: amplifier;      // chargen
            13 &&& 0xFFFE: amplifier;   // daytime (13) and 12
            default: accept;
        }
    }
    state amplifier {
        meta.amplifier = true;
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) refused;

    action subnet(bit<8> id, ip4Addr_t hostMask) {
        meta.subnet = id;
        meta.hostMask = hostMask;
    }
    table subnets {
        key = { hdr.ipv4.dst : lpm @name("dst"); }
        actions = { subnet; NoAction; }
        const default_action = NoAction();
        size = 256;
    }
    table source_subnets {
        key = { hdr.ipv4.src : lpm @name("src"); }
        actions = { subnet; NoAction; }
        const default_action = NoAction();
        size = 256;
    }

    action refuse() {
        refused.count(meta.subnet);
        drop_packet();
    }
    action pass(PortId_t port) { send_to_port(port); }
    table uplinks {
        key = { istd.input_port : exact @name("in_port"); }
        actions = { pass; }
        const default_action = pass((PortId_t)1);
        size = 16;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            uplinks.apply();
            return;
        }
        if (hdr.ipv4.dst == 0xFFFFFFFF && meta.amplifier) {
            refuse();
            return;
        }
        if (subnets.apply().hit && meta.amplifier) {
            if (all_host_bits(hdr.ipv4.dst, meta.hostMask, true) ||
                all_host_bits(hdr.ipv4.dst, meta.hostMask, false)) {
                refuse();
                return;
            }
        }
        if (hdr.icmp.isValid() && hdr.icmp.type == 0) {
            if (source_subnets.apply().hit &&
                all_host_bits(hdr.ipv4.src, meta.hostMask, true)) {
                refuse();
                return;
            }
        }
        uplinks.apply();
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
