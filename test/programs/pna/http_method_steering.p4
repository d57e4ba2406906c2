// A front end for a host running an HTTP cache and a web application
// firewall, on the PNA NIC. The first four bytes of a TCP segment's payload
// to port 80 (or to a port of a value set the controller fills) are read
// ahead, past the TCP options, which stay in the packet word by word in a
// header stack. A request that starts with a method is sorted: safe
// methods (GET, HEAD, OPTIONS) go to the cache's vport, methods that write
// (POST, PUT, PATCH, DELETE) to the firewall's under a meter per client
// (a hash of the source picks it: over the rate, the request is dropped),
// and CONNECT and TRACE are dropped. Each class is counted and gets the
// DSCP the controller sets for it, and the IPv4 checksum is computed anew.
// Segments that start no request (continuations, pure ACKs) go to the
// cache's vport, whose stack relays a connection's later segments itself.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> PORT_HTTP = 80;

const PortId_t CACHE_VPORT = (PortId_t) 32w1;
const PortId_t WAF_VPORT = (PortId_t) 32w2;

enum bit<3> MethodClass {
    NONE   = 0,
    SAFE   = 1,
    WRITE  = 2,
    TUNNEL = 3,
    DEBUG  = 4
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header tcp_option_word_t {
    bit<32> word;
}

struct headers_t {
    ethernet_t            ethernet;
    ipv4_t                ipv4;
    tcp_t                 tcp;
    tcp_option_word_t[10] tcpOptions;
}

struct metadata_t {
    bit<4>      words;
    bit<32>     method;
    bool        request;
    MethodClass mclass;
}

parser HttpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(8) extra_http_ports;

    state start {
        meta.request = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.words = hdr.tcp.dataOffset - 5;
        transition select(hdr.tcp.dataOffset) {
            0 .. 5: tcp_done;
            default: tcp_option;
        }
    }
    state tcp_option {
        pkt.extract(hdr.tcpOptions.next);
        meta.words = meta.words - 1;
        transition select(meta.words) {
            0: tcp_done;
            default: tcp_option;
        }
    }
    state tcp_done {
        bit<16> payload = hdr.ipv4.totalLen - 20 - ((bit<16>) hdr.tcp.dataOffset << 2);
        transition select(payload) {
            0 .. 3: accept;
            default: http_port;
        }
    }
    state http_port {
        transition select(hdr.tcp.dstPort) {
            PORT_HTTP: peek_method;
            extra_http_ports: peek_method;
            default: accept;
        }
    }
    state peek_method {
        meta.method = pkt.lookahead<bit<32>>();
        meta.request = true;
        transition accept;
    }
}

control HttpSteering(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, MethodClass>(8, PNA_CounterType_t.PACKETS_AND_BYTES) by_class;
    Meter<bit<10>>(1024, PNA_MeterType_t.PACKETS) writer_rate;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) client_hash;

    action set_class(MethodClass c) {
        meta.mclass = c;
    }
    // The method and the byte after it: "PUT " and "GET " are whole words.
    table methods {
        key = { meta.method : exact @name("method"); }
        actions = { set_class; }
        const entries = {
            0x47455420 : set_class(MethodClass.SAFE);     // "GET "
            0x48454144 : set_class(MethodClass.SAFE);     // "HEAD"
            0x4f505449 : set_class(MethodClass.SAFE);     // "OPTI"
            0x504f5354 : set_class(MethodClass.WRITE);    // "POST"
            0x50555420 : set_class(MethodClass.WRITE);    // "PUT "
            0x50415443 : set_class(MethodClass.WRITE);    // "PATC"
            0x44454c45 : set_class(MethodClass.WRITE);    // "DELE"
            0x434f4e4e : set_class(MethodClass.TUNNEL);   // "CONN"
            0x54524143 : set_class(MethodClass.DEBUG);    // "TRAC"
        }
        const default_action = set_class(MethodClass.NONE);
    }

    action mark(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
    }
    table class_dscp {
        key = { meta.mclass : exact @name("class"); }
        actions = { mark; NoAction; }
        default_action = NoAction();
        size = 8;
    }

    apply {
        if (!hdr.tcp.isValid()) {
            return;
        }
        send_to_port(CACHE_VPORT);
        meta.mclass = MethodClass.NONE;
        if (meta.request) {
            methods.apply();
        }
        by_class.count(meta.mclass);
        if (meta.mclass == MethodClass.NONE) {
            return;
        }
        if (meta.mclass == MethodClass.TUNNEL || meta.mclass == MethodClass.DEBUG) {
            drop_packet();
            return;
        }
        if (meta.mclass == MethodClass.WRITE) {
            bit<10> client = client_hash.get_hash({ hdr.ipv4.srcAddr });
            if (writer_rate.execute(client) == PNA_MeterColor_t.RED) {
                drop_packet();
                return;
            }
            send_to_port(WAF_VPORT);
        }
        class_dscp.apply();
    }
}

control HttpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                 hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcpOptions);
    }
}

PNA_NIC(HttpParser(), HttpSteering(), HttpDeparser()) main;
