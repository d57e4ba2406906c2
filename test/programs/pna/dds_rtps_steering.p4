// Receive-side steering for DDS (RTPS over UDP) on a robot's compute node.
// The UDP port says which domain and which participant a datagram is for,
// by the well-known port mapping (7400 + 250 * domain + offset, with two
// ports per participant for unicast, discovery first), for domains 0-3; the parser checks the RTPS magic by
// a peek and reads the RTPS header and the first submessage header.
// Discovery traffic goes to the middleware's control queue. User traffic
// is steered by domain and the sender's host id through an action
// selector over the sender's GUID prefix, so that the writers of one host
// spread over the receive queues of a group and each writer stays on one.
// The vendor id picks, through an action profile shared by vendors that
// behave alike, the DSCP the reply path keeps; the IPv4 checksum is
// recomputed when it changes. Datagrams for a domain the node is not in
// are counted and sent to the sink port.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<32> RTPS_MAGIC = 0x52545053;  // "RTPS"

const bit<16> OFFSET_DISC_MC = 0;
const bit<16> OFFSET_USER_MC = 1;
const bit<16> OFFSET_DISC_UC = 10;

const bit<8> SUBMSG_HEARTBEAT = 0x07;
const bit<8> SUBMSG_ACKNACK = 0x06;

const PortId_t CONTROL_PORT = (PortId_t) 32w1;
const PortId_t SINK_PORT = (PortId_t) 32w31;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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

header rtps_t {
    bit<32> magic;
    bit<8>  versionMajor;
    bit<8>  versionMinor;
    bit<16> vendorId;
    bit<32> hostId;
    bit<32> appId;
    bit<32> instanceId;
}

header submsg_t {
    bit<8>  id;
    bit<8>  flags;
    bit<16> octetsToNext;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    rtps_t     rtps;
    submsg_t   submsg;
}

enum bit<2> PortKind { DISCOVERY = 0, USER = 1, OTHER = 2 }

struct metadata_t {
    bit<16>  domain;
    bit<16>  participant;
    PortKind kind;
    bit<8>   dscp;
    bool     dscpSet;
}

parser RtpsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol) {
            (5, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(pkt.lookahead<bit<32>>()) {
            RTPS_MAGIC: parse_rtps;
            default: accept;
        }
    }
    state parse_rtps {
        pkt.extract(hdr.rtps);
        pkt.extract(hdr.submsg);
        transition accept;
    }
}

// Which domain, participant and kind of traffic a destination port is:
// the ports of a domain are a range that a table names, with the first
// port of the domain as data, since the target divides by constants only.
control PortMapping(in bit<16> port, inout metadata_t meta) {
    bit<16> base = 0;

    action in_domain(bit<16> domain, bit<16> first) {
        meta.domain = domain;
        base = first;
    }
    table domain_ports {
        key = { port : range; }
        actions = { in_domain; NoAction; }
        const entries = {
            7400 .. 7649 : in_domain(0, 7400);
            7650 .. 7899 : in_domain(1, 7650);
            7900 .. 8149 : in_domain(2, 7900);
            8150 .. 8399 : in_domain(3, 8150);
        }
        const default_action = NoAction;
    }

    apply {
        meta.kind = PortKind.OTHER;
        if (domain_ports.apply().hit) {
            bit<16> rest = port - base;
            if (rest == OFFSET_DISC_MC) {
                meta.kind = PortKind.DISCOVERY;
            } else if (rest == OFFSET_USER_MC) {
                meta.kind = PortKind.USER;
            } else if (rest >= OFFSET_DISC_UC) {
                bit<16> p = rest - OFFSET_DISC_UC;
                meta.participant = p >> 1;
                meta.kind = p[0:0] == 0 ? PortKind.DISCOVERY : PortKind.USER;
            }
        }
    }
}

control RtpsControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    PortMapping() mapping;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 512, 12) writerSpread;
    ActionProfile(64) vendorClasses;
    // A register, not a Counter: the target's controller reads registers.
    Register<bit<32>, bit<8>>(256) foreignDomains;

    action to_queue(PortId_t port) {
        send_to_port(port);
    }
    action not_member() {
        bit<8> d = (bit<8>) meta.domain;
        foreignDomains.write(d, foreignDomains.read(d) + 1);
        send_to_port(SINK_PORT);
    }
    table user_steer {
        key = {
            meta.domain      : exact;
            hdr.rtps.hostId  : ternary;
            hdr.rtps.hostId  : selector;
            hdr.rtps.appId   : selector;
            hdr.rtps.instanceId : selector;
        }
        actions = { to_queue; not_member; }
        pna_implementation = writerSpread;
        size = 256;
    }

    action keep_dscp(bit<8> dscp) {
        meta.dscp = dscp;
        meta.dscpSet = true;
    }
    action leave_dscp() {
        meta.dscpSet = false;
    }
    table vendor_class {
        key = { hdr.rtps.vendorId : exact; }
        actions = { keep_dscp; leave_dscp; }
        pna_implementation = vendorClasses;
        size = 64;
    }

    table known_domains {
        key = { meta.domain : exact; }
        actions = { NoAction; not_member; }
        const default_action = not_member;
        size = 32;
    }

    apply {
        if (!hdr.rtps.isValid()) {
            send_to_port(CONTROL_PORT);
            return;
        }
        mapping.apply(hdr.udp.dstPort, meta);
        if (meta.kind == PortKind.OTHER) {
            send_to_port(SINK_PORT);
        } else if (known_domains.apply().hit) {
            if (meta.kind == PortKind.DISCOVERY) {
                send_to_port(CONTROL_PORT);
            } else if (hdr.submsg.id == SUBMSG_HEARTBEAT || hdr.submsg.id == SUBMSG_ACKNACK) {
                // Reliability traffic is the middleware's, not a reader's.
                send_to_port(CONTROL_PORT);
            } else {
                user_steer.apply();
            }
            vendor_class.apply();
            if (meta.dscpSet) {
                hdr.ipv4.diffserv = meta.dscp;
            }
        }
    }
}

control RtpsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipCsum;
    apply {
        ipCsum.clear();
        ipCsum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                     hdr.ipv4.totalLen, hdr.ipv4.identification,
                     hdr.ipv4.flags, hdr.ipv4.fragOffset,
                     hdr.ipv4.ttl, hdr.ipv4.protocol,
                     hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipCsum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.rtps);
        pkt.emit(hdr.submsg);
    }
}

PNA_NIC(RtpsParser(), RtpsControl(), RtpsDeparser()) main;
