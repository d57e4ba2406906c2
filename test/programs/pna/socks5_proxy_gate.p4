// A gate in front of a SOCKS5 proxy (TCP port 1080). The client's greeting
// lists its authentication methods: the NIC reads up to four into a stack
// and refuses a greeting that offers only "no authentication" (method 0)
// from outside the office networks. The CONNECT request that follows names
// its destination as an IPv4 address, a domain name or an IPv6 address;
// the address is parsed into a header union by its type byte. Requests to
// blocked IPv4 networks or to ports outside the allowed ranges are refused
// and counted by reason, and BIND and UDP ASSOCIATE are refused outright.
#include <core.p4>
#include <pna.p4>

enum bit<8> Reason_t { NONE = 0, NO_AUTH = 1, COMMAND = 2, NETWORK = 3, PORT = 4 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgent;
}
header greeting_t { bit<8> version; bit<8> nmethods; }
header method_t { bit<8> method; }
header request_t { bit<8> version; bit<8> command; bit<8> reserved; bit<8> atyp; }
header addr4_t { bit<32> addr; bit<16> port; }
header domain_len_t { bit<8> length; }
header addr6_t { bit<128> addr; bit<16> port; }
header_union dest_t { addr4_t v4; domain_len_t name; addr6_t v6; }

struct headers_t {
    ethernet_t ethernet; ipv4_t ipv4; tcp_t tcp;
    greeting_t greeting; method_t[4] methods; request_t request; dest_t dest;
}
struct metadata_t { bit<8> left; bool auth_offered; Reason_t reason; bit<16> port; }

parser GateParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 6): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort) {
            (5, 1080): parse_socks;
            default: accept;
        }
    }
    // A greeting is 05 N m1..mN, a request 05 CMD 00 ATYP ADDR PORT. A
    // greeting with one to three methods starts like a request; it is told
    // apart by its length (3 to 5 bytes of TCP payload, where the shortest
    // request has 8).
    state parse_socks {
        transition select(hdr.ipv4.totalLen, pkt.lookahead<bit<16>>()) {
            (43 .. 45, 0x0501 .. 0x0503): greeting;
            (_, 0x0501 .. 0x0503): request;
            (_, 0x0500 &&& 0xFF00): greeting;
            default: accept;
        }
    }
    state greeting {
        pkt.extract(hdr.greeting);
        meta.left = hdr.greeting.nmethods;
        transition select(meta.left) {
            0: accept;
            default: method;
        }
    }
    state method {
        pkt.extract(hdr.methods.next);
        meta.left = meta.left - 1;
        transition select(hdr.methods.last.method, meta.left, hdr.methods.lastIndex) {
            (0x00, 0, _): accept;
            (0x00, _, 3): accept;
            (0x00, _, _): method;
            (_, _, _): offered;
        }
    }
    state offered {
        meta.auth_offered = true;       // username/password, GSSAPI or private
        transition select(meta.left, hdr.methods.lastIndex) {
            (0, _): accept;
            (_, 3): accept;
            default: method;
        }
    }
    state request {
        pkt.extract(hdr.request);
        transition select(hdr.request.atyp) {
            1: v4;
            3: name;
            4: v6;
        }
    }
    state v4 { pkt.extract(hdr.dest.v4); meta.port = hdr.dest.v4.port; transition accept; }
    state name { pkt.extract(hdr.dest.name); transition accept; }
    state v6 { pkt.extract(hdr.dest.v6); meta.port = hdr.dest.v6.port; transition accept; }
}

control GateControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, Reason_t>(8, PNA_CounterType_t.PACKETS) refusals;

    action office() { }
    table offices {
        key = { hdr.ipv4.src : lpm @name("src"); }
        actions = { office; NoAction; }
        const default_action = NoAction();
        size = 64;
    }
    action blocked() { meta.reason = Reason_t.NETWORK; }
    table blocked_networks {
        key = { hdr.dest.v4.addr : lpm @name("dest"); }
        actions = { blocked; NoAction; }
        const default_action = NoAction();
        size = 4096;
    }
    action port_ok() { }
    action port_refused() { meta.reason = Reason_t.PORT; }
    table ports {
        key = { meta.port : range @name("port"); }
        actions = { port_ok; port_refused; }
        const entries = {
            80 .. 80: port_ok();
            443 .. 443: port_ok();
            1024 .. 65535: port_ok();
        }
        const default_action = port_refused();
    }

    apply {
        send_to_port((PortId_t)1);
        meta.reason = Reason_t.NONE;
        if (hdr.greeting.isValid()) {
            if (!meta.auth_offered && !offices.apply().hit) {
                meta.reason = Reason_t.NO_AUTH;
            }
        } else if (hdr.request.isValid()) {
            if (hdr.request.command != 1) {
                meta.reason = Reason_t.COMMAND;
            } else {
                if (hdr.dest.v4.isValid()) {
                    blocked_networks.apply();
                }
                if (meta.reason == Reason_t.NONE && !hdr.dest.name.isValid()) {
                    ports.apply();
                }
            }
        }
        if (meta.reason != Reason_t.NONE) {
            refusals.count(meta.reason);
            drop_packet();
        }
    }
}

control GateDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr); }
}

PNA_NIC(GateParser(), GateControl(), GateDeparser()) main;
