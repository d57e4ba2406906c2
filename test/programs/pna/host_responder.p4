// A NIC that answers the address-resolution and reachability questions of
// the hosts behind it, and relays their DHCP. ARP requests for an address
// the NIC answers for, ICMP echo requests to the interface's own address
// and IPv6 neighbour solicitations for a configured target are turned into
// replies in place (addresses swapped, types changed, checksums updated
// incrementally) and sent back out of the port they came in on. DHCP
// requests from clients are relayed to the configured server with the
// gateway address filled in; replies from the server side are passed back
// to the client's interface. What an ICMP message may do is a fixed table.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_ARP = 0x0806;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ICMP = 1;
const bit<8>  PROTO_UDP = 17;
const bit<8>  PROTO_ICMP6 = 58;
const bit<16> DHCP_SERVER_PORT = 67;
const bit<16> DHCP_CLIENT_PORT = 68;
const bit<8>  ND_SOLICIT = 135;
const bit<8>  ND_ADVERT = 136;
const bit<8>  DHCP_MAX_HOPS = 16;

const bit<2> SIDE_CLIENT = 1;
const bit<2> SIDE_SERVER = 2;

const PortId_t SLOW_PATH = (PortId_t) 0x3ff;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
}

header nd_t {
    bit<1>   router;
    bit<1>   solicited;
    bit<1>   override;
    bit<29>  reserved;
    bit<128> target;
}

// The link-layer address option that follows a solicitation or an advert.
header nd_lladdr_t {
    bit<8>  type;
    bit<8>  len;
    bit<48> addr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// The fixed part of a DHCP message, up to the relay agent's address.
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
}

struct headers_t {
    ethernet_t  ethernet;
    arp_t       arp;
    ipv4_t      ipv4;
    ipv6_t      ipv6;
    icmp_t      icmp;
    icmp_t      icmp6;
    nd_t        nd;
    nd_lladdr_t nd_option;
    udp_t       udp;
    dhcp_t      dhcp;
}

// The ICMPv6 fields (pseudo-header included) that answering a
// solicitation changes, before and after, so that the deparser can move the
// checksum from the one to the other. Both stay zero for other packets.
struct nd_fields_t {
    bit<16>  typeCode;
    bit<128> src;
    bit<128> dst;
    bit<32>  flags;
    bit<16>  optTypeLen;
    bit<48>  optAddr;
}

struct metadata_t {
    bit<48>     ifMac;
    bit<32>     ifAddr;
    bit<16>     ifIndex;
    bit<2>      side;
    bit<16>     echoOld;
    bit<16>     echoNew;
    nd_fields_t ndOld;
    nd_fields_t ndNew;
    bool        answered;
}

parser ResponderParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                       in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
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
        verify(hdr.ipv4.ihl == 5, error.HeaderTooShort);
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, PROTO_ICMP): parse_icmp;
            (0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.srcPort, hdr.udp.dstPort) {
            (DHCP_CLIENT_PORT, DHCP_SERVER_PORT): parse_dhcp;
            (DHCP_SERVER_PORT, DHCP_SERVER_PORT): parse_dhcp;
            (DHCP_SERVER_PORT, DHCP_CLIENT_PORT): parse_dhcp;
            default: accept;
        }
    }
    state parse_dhcp {
        pkt.extract(hdr.dhcp);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_ICMP6: parse_icmp6;
            default: accept;
        }
    }
    state parse_icmp6 {
        pkt.extract(hdr.icmp6);
        transition select(hdr.icmp6.type, hdr.icmp6.code) {
            (ND_SOLICIT, 0): parse_nd;
            default: accept;
        }
    }
    state parse_nd {
        pkt.extract(hdr.nd);
        transition select(hdr.ipv6.payloadLen) {
            32: parse_nd_option;
            default: accept;
        }
    }
    state parse_nd_option {
        pkt.extract(hdr.nd_option);
        transition accept;
    }
}

nd_fields_t nd_fields(in ipv6_t ip, in icmp_t icmp, in nd_t nd, in nd_lladdr_t opt) {
    return { icmp.type ++ icmp.code, ip.srcAddr, ip.dstAddr,
             nd.router ++ nd.solicited ++ nd.override ++ nd.reserved,
             opt.type ++ opt.len, opt.addr };
}

control ResponderControl(inout headers_t hdr, inout metadata_t meta,
                         in pna_main_input_metadata_t istd,
                         inout pna_main_output_metadata_t ostd) {
    // --- Interfaces -------------------------------------------------------------
    action set_interface(bit<48> mac, bit<32> addr, bit<16> ifIndex, bit<2> side) {
        meta.ifMac = mac;
        meta.ifAddr = addr;
        meta.ifIndex = ifIndex;
        meta.side = side;
    }
    table interfaces {
        key = { istd.input_port : exact @name("port"); }
        actions = { set_interface; }
        // Unknown ports are clients of a default interface with no address.
        default_action = set_interface(48w0x02_00_00_00_00_01, 0, 0xffff, SIDE_CLIENT);
        size = 1024;
    }

    action reflect() {
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = meta.ifMac;
        meta.answered = true;
        send_to_port(istd.input_port);
    }
    action to_slow_path() {
        send_to_port(SLOW_PATH);
    }

    // --- ARP --------------------------------------------------------------------
    action answer_arp(bit<48> mac) {
        hdr.arp.oper = 2;
        hdr.arp.tha = hdr.arp.sha;
        bit<32> asked = hdr.arp.tpa;
        hdr.arp.tpa = hdr.arp.spa;
        hdr.arp.sha = mac;
        hdr.arp.spa = asked;
        reflect();
    }
    table arp_proxy {
        key = {
            meta.ifIndex   : exact @name("interface");
            hdr.arp.tpa    : lpm @name("target");
        }
        actions = { answer_arp; to_slow_path; }
        default_action = to_slow_path();
        size = 4096;
    }

    // --- ICMP -------------------------------------------------------------------
    action echo_reply() {
        meta.echoOld = hdr.icmp.type ++ hdr.icmp.code;
        hdr.icmp.type = 0;
        meta.echoNew = hdr.icmp.type ++ hdr.icmp.code;
        bit<32> peer = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = peer;
        hdr.ipv4.ttl = 64;
        reflect();
    }
    action icmp_pass() {
    }
    action icmp_punt() {
        to_slow_path();
    }
    action icmp_discard() {
        drop_packet();
    }
    // Echo requests to the interface are answered; unreachables and time
    // exceeded pass; redirects and router messages go to the slow path;
    // deprecated and unassigned types are dropped.
    table icmp_policy {
        key = {
            hdr.icmp.type : range @name("type");
            hdr.icmp.code : ternary @name("code");
            meta.side     : ternary @name("side");
        }
        actions = { echo_reply; icmp_pass; icmp_punt; icmp_discard; }
        const default_action = icmp_discard();
        const entries = {
            (8, 0, SIDE_CLIENT) : echo_reply();
            (8, 0, SIDE_SERVER) : echo_reply();
            (8, _, _) : icmp_discard();
            (0, 0, _) : icmp_pass();
            (3, 4, _) : icmp_punt();
            (3, 8w0 &&& 8w0xf0, _) : icmp_pass();
            (3, _, _) : icmp_discard();
            (4, _, _) : icmp_discard();
            (5, _, SIDE_SERVER) : icmp_punt();
            (5, _, _) : icmp_discard();
            (9, 0, _) : icmp_punt();
            (10, 0, _) : icmp_punt();
            (11, 0, _) : icmp_pass();
            (11, 1, _) : icmp_pass();
            (12, 0, _) : icmp_pass();
            (12, 1, _) : icmp_pass();
            (12, 2, _) : icmp_pass();
            (13, 0, SIDE_CLIENT) : icmp_punt();
            (14, 0, _) : icmp_pass();
            (15, _, _) : icmp_discard();
            (16, _, _) : icmp_discard();
            (8w17 .. 8w18, _, _) : icmp_discard();
            (8w19 .. 8w29, _, _) : icmp_discard();
            (30, _, _) : icmp_discard();
            (8w31 .. 8w39, _, _) : icmp_discard();
            (40, _, _) : icmp_punt();
            (42, 0, _) : icmp_punt();
            (43, _, _) : icmp_pass();
        }
    }

    // --- Neighbour discovery ----------------------------------------------------
    action answer_solicit(bit<48> mac, bit<1> isRouter) {
        meta.ndOld = nd_fields(hdr.ipv6, hdr.icmp6, hdr.nd, hdr.nd_option);
        hdr.icmp6.type = ND_ADVERT;
        hdr.nd.router = isRouter;
        hdr.nd.solicited = 1;
        hdr.nd.override = 1;
        hdr.nd.reserved = 0;
        hdr.ipv6.dstAddr = hdr.ipv6.srcAddr;
        hdr.ipv6.srcAddr = hdr.nd.target;
        hdr.ipv6.hopLimit = 255;
        // The source link-layer option becomes the target's.
        hdr.nd_option.type = 2;
        hdr.nd_option.addr = mac;
        meta.ndNew = nd_fields(hdr.ipv6, hdr.icmp6, hdr.nd, hdr.nd_option);
        reflect();
    }
    table nd_targets {
        key = {
            meta.ifIndex  : exact @name("interface");
            hdr.nd.target : exact @name("target");
        }
        actions = { answer_solicit; to_slow_path; }
        default_action = to_slow_path();
        size = 4096;
    }

    // --- DHCP relay -------------------------------------------------------------
    action relay_to_server(bit<32> server, bit<48> nextHop, PortId_t port) {
        hdr.dhcp.hops = hdr.dhcp.hops + 1;
        hdr.dhcp.giaddr = meta.ifAddr;
        hdr.ipv4.srcAddr = meta.ifAddr;
        hdr.ipv4.dstAddr = server;
        hdr.ipv4.ttl = 64;
        hdr.udp.srcPort = DHCP_SERVER_PORT;
        hdr.udp.checksum = 0;
        hdr.ethernet.srcAddr = meta.ifMac;
        hdr.ethernet.dstAddr = nextHop;
        send_to_port(port);
    }
    action relay_to_client(PortId_t port, bit<48> clientMac, bit<48> ownMac,
                           bit<32> ownAddr) {
        hdr.ipv4.srcAddr = ownAddr;
        hdr.ipv4.dstAddr = 0xffffffff;
        hdr.ipv4.ttl = 64;
        hdr.udp.dstPort = DHCP_CLIENT_PORT;
        hdr.udp.checksum = 0;
        hdr.ethernet.srcAddr = ownMac;
        hdr.ethernet.dstAddr = clientMac;
        send_to_port(port);
    }
    table dhcp_relay {
        key = {
            meta.side       : exact @name("side");
            meta.ifIndex    : ternary @name("interface");
            hdr.dhcp.op     : exact @name("op");
            hdr.dhcp.giaddr : ternary @name("giaddr");
        }
        actions = { relay_to_server; relay_to_client; to_slow_path; }
        default_action = to_slow_path();
        size = 2048;
    }

    apply {
        interfaces.apply();
        bool arpRequest = hdr.arp.isValid() && hdr.arp.oper == 1 && hdr.arp.plen == 4;
        if (arpRequest) {
            arp_proxy.apply();
        } else if (hdr.ipv4.isValid()) {
            if (hdr.icmp.isValid()) {
                switch (icmp_policy.apply().action_run) {
                    echo_reply: {
                        if (hdr.ipv4.srcAddr != meta.ifAddr) {
                            // Only the interface's own address answers.
                            icmp_discard();
                        }
                    }
                    icmp_pass: {
                        send_to_port(SLOW_PATH);
                    }
                }
            } else if (hdr.dhcp.isValid()) {
                if (hdr.dhcp.hops >= DHCP_MAX_HOPS || hdr.ipv4.ttl <= 1) {
                    drop_packet();
                } else {
                    dhcp_relay.apply();
                }
            } else {
                to_slow_path();
            }
        } else if (hdr.nd.isValid() && hdr.ipv6.hopLimit == 255) {
            if (hdr.nd_option.isValid() && hdr.nd_option.len == 1) {
                nd_targets.apply();
            } else {
                // Without the option the answer cannot carry the address.
                to_slow_path();
            }
        } else {
            to_slow_path();
        }
    }
}

control ResponderDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                          in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_ck;
    InternetChecksum() icmp_ck;
    InternetChecksum() icmp6_ck;
    apply {
        ipv4_ck.clear();
        ipv4_ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                      hdr.ipv4.totalLen, hdr.ipv4.identification,
                      hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                      hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_ck.get();

        // The ICMP sums cover data the NIC does not see: the old values of
        // what an answer changed are taken out and the new ones put in.
        icmp_ck.set_state(~hdr.icmp.checksum);
        icmp_ck.subtract(meta.echoOld);
        icmp_ck.add(meta.echoNew);
        hdr.icmp.checksum = icmp_ck.get();
        icmp6_ck.set_state(~hdr.icmp6.checksum);
        icmp6_ck.subtract(meta.ndOld);
        icmp6_ck.add(meta.ndNew);
        hdr.icmp6.checksum = icmp6_ck.get();

        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.arp);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.icmp);
        pkt.emit(hdr.icmp6);
        pkt.emit(hdr.nd);
        pkt.emit(hdr.nd_option);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.dhcp);
    }
}

PNA_NIC(ResponderParser(), ResponderControl(), ResponderDeparser()) main;
