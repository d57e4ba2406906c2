// A gate in front of a PostgreSQL server, on its PNA NIC. A client's
// first message has no type octet: a length and a protocol code, which is
// 3.0 for a StartupMessage or one of the special codes for SSLRequest,
// GSSENCRequest and CancelRequest. Later messages start with a type
// letter and a length. Clients outside the trusted networks must ask for
// TLS (or GSS encryption) before their startup: a plaintext startup from
// them is dropped and counted, so their password never crosses the
// network in the clear. Cancel requests, which anyone who saw a backend's
// key can send, are policed. A startup shorter than its fixed part is a
// parser error and is dropped too. The NIC also marks the DSCP of query
// traffic (simple and extended query messages) for the data centre's
// queues, with the IPv4 checksum computed again.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> PG_PORT = 5432;
const PortId_t NETWORK = (PortId_t) 32w0;
const PortId_t SERVER = (PortId_t) 32w1;

const bit<32> PROTOCOL_3_0 = 196608;
const bit<32> SSL_REQUEST = 80877103;
const bit<32> CANCEL_REQUEST = 80877102;
const bit<32> GSSENC_REQUEST = 80877104;

const bit<6> DSCP_AF21 = 18;
const bit<6> DSCP_CS1 = 8;

error { ShortStartup }

enum bit<3> first_t { NONE = 0, STARTUP = 1, ENCRYPTION = 2, CANCEL = 3, MESSAGE = 4 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> frag; bit<8> ttl; bit<8> protocol;
    bit<16> csum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> csum; bit<16> urgent;
}
header startup_t { bit<32> length; bit<32> code; }
header message_t { bit<8> msgType; bit<32> length; }

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    tcp_t      tcp;
    startup_t  startup;
    message_t  message;
}

struct metadata_t {
    first_t first;
    bool    trusted;
}

parser PgParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.first = first_t.NONE;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): tcp;
            default: accept;
        }
    }
    state tcp {
        pkt.extract(hdr.tcp);
        transition select(hdr.tcp.dstPort, hdr.ipv4.totalLen) {
            (_, 0 .. 40): accept;
            (PG_PORT, _): options;
            default: accept;
        }
    }
    state options {
        // Timestamps and the like are skipped.
        pkt.advance(((bit<32>) hdr.tcp.dataOffset - 5) << 5);
        // A type letter, or the high octet of a startup length.
        transition select(pkt.lookahead<bit<8>>()) {
            0: startup;
            default: message;
        }
    }
    state startup {
        pkt.extract(hdr.startup);
        verify(hdr.startup.length >= (bit<32>) hdr.startup.minSizeInBytes(), error.ShortStartup);
        transition select(hdr.startup.code) {
            PROTOCOL_3_0: plain;
            SSL_REQUEST: encryption;
            GSSENC_REQUEST: encryption;
            CANCEL_REQUEST: cancel;
            default: accept;
        }
    }
    state plain { meta.first = first_t.STARTUP; transition accept; }
    state encryption { meta.first = first_t.ENCRYPTION; transition accept; }
    state cancel { meta.first = first_t.CANCEL; transition accept; }
    state message {
        pkt.extract(hdr.message);
        meta.first = first_t.MESSAGE;
        transition accept;
    }
}

control PgControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<2>>(4, PNA_CounterType_t.PACKETS_AND_BYTES) refused;
    Meter<bit<1>>(1, PNA_MeterType_t.PACKETS) cancel_meter;

    action trusted() { meta.trusted = true; }
    action untrusted() { meta.trusted = false; }
    table networks {
        key = { hdr.ipv4.src: lpm; }
        actions = { trusted; untrusted; }
        const default_action = untrusted();
    }

    action mark(bit<6> dscp) { hdr.ipv4.dscp = dscp; }
    table classes {
        key = { hdr.message.msgType: exact; }
        actions = { mark; NoAction; }
        const default_action = NoAction();
        const entries = {
            0x51: mark(DSCP_AF21);   // 'Q' simple query
            0x50: mark(DSCP_AF21);   // 'P' parse
            0x42: mark(DSCP_AF21);   // 'B' bind
            0x45: mark(DSCP_AF21);   // 'E' execute
            0x64: mark(DSCP_CS1);    // 'd' copy data
        }
    }

    apply {
        if (istd.parser_error == error.ShortStartup) {
            refused.count(2);
            drop_packet();
            exit;
        }
        if (!hdr.tcp.isValid() || hdr.tcp.dstPort != PG_PORT) {
            send_to_port(hdr.tcp.isValid() && hdr.tcp.srcPort == PG_PORT ? NETWORK : SERVER);
            exit;
        }
        networks.apply();
        send_to_port(SERVER);
        if (meta.first == first_t.STARTUP && !meta.trusted) {
            refused.count(0);
            drop_packet();
        } else if (meta.first == first_t.CANCEL &&
                   cancel_meter.execute(0) == PNA_MeterColor_t.RED) {
            refused.count(1);
            drop_packet();
        } else if (meta.first == first_t.MESSAGE) {
            classes.apply();
        }
    }
}

control PgDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        // Cheaper than knowing which packets were marked.
        hdr.ipv4.csum = 0;
        ip_sum.clear();
        ip_sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                     hdr.ipv4.totalLen, hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag,
                     hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.csum,
                     hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.csum = ip_sum.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.startup);
        pkt.emit(hdr.message);
    }
}

PNA_NIC(PgParser(), PgControl(), PgDeparser()) main;
