// Control-plane protection on a router's NIC: the link and session
// protocols the host runs (BFD, LACP and marker, LLDP, STP) are recognised
// in the parser, checked for what a legitimate neighbour sends (BFD single
// hop with TTL 255 and a source port from the dynamic range, slow protocols
// to their reserved group address), rate-limited per protocol and punted to
// the host's control queue. Everything else addressed to the router's own
// MAC follows the policy table; anything looking like a control protocol
// but failing its checks is dropped and counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_SLOW = 0x8809;
const bit<16> ETHERTYPE_LLDP = 0x88cc;
const bit<8>  PROTO_UDP = 17;

const bit<48> SLOW_PROTOCOLS_MAC = 0x0180c2000002;
const PortId_t CONTROL_QUEUE = (PortId_t) 32w0xfffffffd;
const PortId_t HOST_PORT = (PortId_t) 32w1;

// Meter cells, one per protocol class.
enum bit<8> Proto {
    OTHER     = 0,
    BFD_CTRL  = 1,
    BFD_ECHO  = 2,
    BFD_MHOP  = 3,
    LACP      = 4,
    MARKER    = 5,
    LLDP      = 6,
    STP       = 7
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

// IEEE 802.3 frames carry a length, then LLC; STP is LLC 0x42 0x42 0x03.
header llc_t {
    bit<8> dsap;
    bit<8> ssap;
    bit<8> ctrl;
}

header slow_t {
    bit<8> subtype;
    bit<8> version;
}

header lldp_tlv_t {
    bit<7> tlvType;
    bit<9> tlvLength;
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

header bfd_t {
    bit<3>  version;
    bit<5>  diag;
    bit<2>  state;
    bit<6>  flags;
    bit<8>  detectMult;
    bit<8>  length;
    bit<32> myDiscriminator;
    bit<32> yourDiscriminator;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    llc_t      llc;
    slow_t     slow;
    lldp_tlv_t chassis;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    udp_t      udp;
    bfd_t      bfd;
}

struct meta_t {
    Proto            proto;
    bit<8>           hops;
    bool             toUs;
    PNA_MeterColor_t color;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    // BFD control and multihop ports the operator enables.
    value_set<bit<16>>(4) bfd_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            0x0000 .. 0x05dc: parse_llc;
            ETHERTYPE_SLOW: parse_slow;
            ETHERTYPE_LLDP: parse_lldp;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            0x0000 .. 0x05dc: parse_llc;
            ETHERTYPE_SLOW: parse_slow;
            ETHERTYPE_LLDP: parse_lldp;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_llc {
        pkt.extract(hdr.llc);
        transition select(hdr.llc.dsap, hdr.llc.ssap, hdr.llc.ctrl) {
            (0x42, 0x42, 0x03): is_stp;
            default: accept;
        }
    }
    state is_stp {
        meta.proto = Proto.STP;
        transition accept;
    }
    state parse_slow {
        pkt.extract(hdr.slow);
        transition select(hdr.slow.subtype) {
            1: is_lacp;
            2: is_marker;
            default: accept;
        }
    }
    state is_lacp {
        meta.proto = Proto.LACP;
        transition accept;
    }
    state is_marker {
        meta.proto = Proto.MARKER;
        transition accept;
    }
    // The first TLV of an LLDP frame must be the chassis id (type 1).
    state parse_lldp {
        pkt.extract(hdr.chassis);
        transition select(hdr.chassis.tlvType) {
            1: is_lldp;
            default: accept;
        }
    }
    state is_lldp {
        meta.proto = Proto.LLDP;
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.hops = hdr.ipv4.ttl;
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.hops = hdr.ipv6.hopLimit;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            3785: bfd_echo;
            bfd_ports: parse_bfd;
            default: accept;
        }
    }
    state bfd_echo {
        meta.proto = Proto.BFD_ECHO;
        transition accept;
    }
    state parse_bfd {
        pkt.extract(hdr.bfd);
        transition select(hdr.udp.dstPort) {
            4784: bfd_multihop;
            default: bfd_single;
        }
    }
    state bfd_multihop {
        meta.proto = Proto.BFD_MHOP;
        transition accept;
    }
    state bfd_single {
        meta.proto = Proto.BFD_CTRL;
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<bit<8>>(8, PNA_MeterType_t.PACKETS) proto_rate;
    Counter<bit<64>, bit<16>>(512, PNA_CounterType_t.PACKETS) verdicts;
    DirectMeter(PNA_MeterType_t.PACKETS) policy_rate;

    action count_verdict(bit<1> punted) {
        verdicts.count(((bit<16>) (bit<8>) meta.proto << 1) | (bit<16>) punted);
    }
    action punt() {
        count_verdict(1);
        send_to_port(CONTROL_QUEUE);
    }
    action refuse() {
        count_verdict(0);
        drop_packet();
    }
    action pass_to_host() {
        send_to_port(HOST_PORT);
    }

    // What a legitimate neighbour sends. Priorities order the overlapping
    // rows: the strict checks first, then the catch-alls per protocol.
    table sanity {
        key = {
            meta.proto            : exact @name("proto");
            hdr.ethernet.dstAddr  : ternary @name("dmac");
            meta.hops             : range @name("hops");
            hdr.udp.srcPort       : range @name("sport");
            hdr.bfd.version       : ternary @name("bfd_version");
            hdr.slow.version      : ternary @name("slow_version");
        }
        actions = { punt; refuse; }
        entries = {
            // Single-hop BFD: TTL 255 and a source port of 49152..65535.
            priority = 100: (Proto.BFD_CTRL, _, 255 .. 255, 49152 .. 65535, 1, _) : punt();
            priority = 90: (Proto.BFD_CTRL, _, 0 .. 255, 0 .. 65535, _, _)       : refuse();
            priority = 85: (Proto.BFD_ECHO, _, 254 .. 255, 49152 .. 65535, _, _) : punt();
            priority = 80: (Proto.BFD_MHOP, _, 2 .. 255, 49152 .. 65535, 1, _)   : punt();
            priority = 70: (Proto.LACP, SLOW_PROTOCOLS_MAC, 0 .. 255, 0 .. 65535, _, 8w0 &&& 8w0xfe) : punt();
            priority = 60: (Proto.MARKER, SLOW_PROTOCOLS_MAC, 0 .. 255, 0 .. 65535, _, 1) : punt();
            // LLDP uses the three reserved group addresses 01:80:c2:00:00:{00,03,0e}.
            priority = 50: (Proto.LLDP, 48w0x0180c200000e, 0 .. 255, 0 .. 65535, _, _) : punt();
            priority = 45: (Proto.LLDP, 48w0x0180c2000000 &&& 48w0xfffffffffffc, 0 .. 255, 0 .. 65535, _, _) : punt();
            priority = 40: (Proto.STP, 48w0x0180c2000000, 0 .. 255, 0 .. 65535, _, _) : punt();
        }
        const default_action = refuse();
    }

    // Other traffic to the router: the operator's policy, metered per entry.
    action allow() {
        meta.toUs = true;
        meta.color = policy_rate.execute();
    }
    action deny() {
        meta.toUs = false;
        drop_packet();
    }
    table policy {
        key = {
            hdr.ipv4.srcAddr  : ternary @name("src4");
            hdr.ipv4.protocol : ternary @name("proto4");
            hdr.udp.dstPort   : range @name("dport");
        }
        actions = { allow; deny; }
        default_action = allow();
        pna_direct_meter = policy_rate;
        size = 256;
    }

    action from_host(PortId_t wire) {
        send_to_port(wire);
    }
    table host_ports {
        key = {
            istd.input_port : exact @name("port");
        }
        actions = { from_host; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            refuse();
            exit;
        }
        // The host's own packets leave by the wire untouched.
        if (host_ports.apply().hit) {
            exit;
        }
        if (meta.proto != Proto.OTHER) {
            switch (sanity.apply().action_run) {
                punt: {
                    meta.color = proto_rate.execute((bit<8>) meta.proto);
                    if (meta.color == PNA_MeterColor_t.RED) {
                        refuse();
                    }
                }
                refuse: {}
            }
            exit;
        }
        // A miss meters nothing: such packets count as within their rate.
        meta.color = PNA_MeterColor_t.GREEN;
        policy.apply();
        if (meta.toUs) {
            if (meta.color != PNA_MeterColor_t.RED) {
                pass_to_host();
            } else {
                refuse();
            }
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.llc);
        pkt.emit(hdr.slow);
        pkt.emit(hdr.chassis);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.bfd);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
