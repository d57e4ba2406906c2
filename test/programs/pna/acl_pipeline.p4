// A filtering NIC pipeline built from parts: a sub-parser for the L3/L4
// headers, one access-control block instantiated for each direction with
// its own tables and counters, and small actions shared by composing them.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8> PROTO_TCP = 6;
const bit<8> PROTO_UDP = 17;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4> version;
    bit<4> ihl;
    bit<8> diffserv;
    bit<16> totalLen;
    bit<16> identification;
    bit<3> flags;
    bit<13> fragOffset;
    bit<8> ttl;
    bit<8> protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t ipv4;
    ports_t ports;
}

struct metadata_t {
    bit<16> l4Key;
    bit<1> denied;
    bit<8> reason;
}

// Reads what follows the Ethernet header; the caller decides when to call it.
parser L3Parser(packet_in pkt, out ipv4_t ip, out ports_t ports, inout metadata_t meta) {
    state start {
        pkt.extract(ip);
        transition select(ip.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(ports);
        meta.l4Key = ports.dstPort;
        transition accept;
    }
}

parser FilterParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    L3Parser() l3;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_l3;
            default: accept;
        }
    }
    state parse_l3 {
        l3.apply(pkt, hdr.ipv4, hdr.ports, meta);
        transition accept;
    }
}

// The lower of the two ports names the service a rule matches on.
bit<16> service_port(in bit<16> a, in bit<16> b) {
    bit<16> result = b;
    if (a < b) {
        result = a;
    }
    return result;
}

// One access-control block; `strict` turns an unmatched flow into a denial.
control Acl(inout headers_t hdr, inout metadata_t meta)(bool strict) {
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) hits;

    action note(bit<8> why) {
        meta.reason = why;
        hits.count(why);
    }
    action deny(bit<8> why) {
        note(why);
        meta.denied = 1;
    }
    action permit() {
        note(0);
        meta.denied = 0;
    }
    table rules {
        key = {
            hdr.ipv4.srcAddr : ternary;
            hdr.ipv4.dstAddr : ternary;
            meta.l4Key : range;
        }
        actions = { deny; permit; }
        default_action = permit();
        size = 512;
    }
    apply {
        if (hdr.ipv4.isValid()) {
            meta.l4Key = service_port(hdr.ports.srcPort, hdr.ports.dstPort);
            if (!rules.apply().hit && strict) {
                deny(255);
            }
        }
    }
}

control FilterControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Acl(false) from_host;
    Acl(true) from_net;

    // Which ports face the host is the controller's to say: the target has
    // no port test it can run inside a condition.
    bit<1> fromHost;
    action host_side() {
        fromHost = 1;
    }
    action net_side() {
        fromHost = 0;
    }
    table port_side {
        key = { istd.input_port : exact @name("port"); }
        actions = { host_side; net_side; }
        const default_action = net_side();
        size = 64;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    action refuse() {
        drop_packet();
    }
    table egress_port {
        key = { hdr.ethernet.dstAddr : exact; }
        actions = { forward; refuse; }
        const default_action = refuse();
        size = 256;
    }
    apply {
        meta.denied = 0;
        port_side.apply();
        if (fromHost == 1) {
            from_host.apply(hdr, meta);
        } else {
            from_net.apply(hdr, meta);
        }
        if (meta.denied == 1) {
            refuse();
        } else {
            egress_port.apply();
        }
    }
}

control FilterDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(FilterParser(), FilterControl(), FilterDeparser()) main;
