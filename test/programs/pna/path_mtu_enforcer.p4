// Path MTU enforcement at a host's uplink. Each route gives its next hop
// through an action selector (the group's members are picked by a hash of
// the flow), and each next hop has an MTU. An IPv4 packet longer than that
// MTU is fragmented by the host's slow path when it may be, and when its
// Don't Fragment bit is set the slow path answers it with "fragmentation
// needed"; either way it is punted with a small header that tells the slow
// path the MTU and the reason. A second table with constant range entries
// sorts the packets that do fit into size classes for the uplink's queues
// (the class rides in the DSCP pool the controller reserves), and the IPv4
// checksum is recomputed on the way out.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_PUNT = 0x88b5;   // local experimental EtherType
const PortId_t SLOW_PATH_PORT = (PortId_t) 32w250;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

// Put between the Ethernet header and the packet it carries.
header punt_t {
    bit<8>  reason;
    bit<8>  reserved;
    bit<16> mtu;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> totalLen;
    bit<16> identification;
    bit<1>  reserved;
    bit<1>  dontFragment;
    bit<1>  moreFragments;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header l4_ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    punt_t     punt;
    ipv4_t     ipv4;
    l4_ports_t ports;
}

const bit<8> PUNT_FRAGMENT = 1;
const bit<8> PUNT_FRAG_NEEDED = 2;

struct metadata_t {
    bit<16> mtu;
    bit<8>  size_class;
}

parser MtuParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: check_ipv4;
            default: accept;
        }
    }
    // Headers with options are left to the slow path (the checksum below
    // covers the fixed header only).
    state check_ipv4 {
        transition select(pkt.lookahead<bit<8>>()) {
            8w0x45: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Ports only in first fragments of TCP, UDP and SCTP.
        transition select(hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (0, 6): parse_ports;
            (0, 17): parse_ports;
            (0, 132): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control MtuControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) uplinks;

    action next_hop(bit<48> dmac, bit<48> smac, PortId_t port, bit<16> mtu) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        meta.mtu = mtu;
        send_to_port(port);
    }
    action no_route() {
        meta.mtu = 0;
        send_to_port(SLOW_PATH_PORT);
    }
    table routes {
        key = {
            hdr.ipv4.dstAddr   : lpm @name("destination");
            hdr.ipv4.srcAddr   : selector;
            hdr.ipv4.protocol  : selector;
            hdr.ports.srcPort  : selector;
            hdr.ports.dstPort  : selector;
        }
        actions = { next_hop; no_route; }
        pna_implementation = uplinks;
        size = 4096;
    }

    action punt(bit<8> reason) {
        hdr.punt.setValid();
        hdr.punt.reason = reason;
        hdr.punt.reserved = 0;
        hdr.punt.mtu = meta.mtu;
        hdr.punt.etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_PUNT;
        send_to_port(SLOW_PATH_PORT);
    }

    action size_class(bit<8> cls) {
        meta.size_class = cls;
    }
    table size_classes {
        key = { hdr.ipv4.totalLen : range @name("length"); }
        actions = { size_class; }
        const default_action = size_class(3);
        const entries = {
            16w0 .. 16w128      : size_class(0);
            16w129 .. 16w576    : size_class(1);
            16w577 .. 16w1500   : size_class(2);
        }
    }

    action mark(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
    }
    table class_marks {
        key = {
            meta.size_class : exact @name("size_class");
            hdr.ipv4.dscp   : ternary @name("dscp");
        }
        actions = { mark; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    apply {
        if (!hdr.ipv4.isValid() || hdr.ipv4.ttl <= 1) {
            send_to_port(SLOW_PATH_PORT);
            exit;
        }
        // Until a route says otherwise the packet goes to the slow path:
        // the target keeps no default action for a table with a selector.
        no_route();
        routes.apply();
        if (meta.mtu == 0) {
            exit;
        }
        if (hdr.ipv4.totalLen > meta.mtu) {
            if (hdr.ipv4.dontFragment == 1) {
                punt(PUNT_FRAG_NEEDED);
            } else {
                punt(PUNT_FRAGMENT);
            }
            exit;
        }
        size_classes.apply();
        class_marks.apply();
    }
}

control MtuDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.reserved, hdr.ipv4.dontFragment,
                 hdr.ipv4.moreFragments, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.punt);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(MtuParser(), MtuControl(), MtuDeparser()) main;
