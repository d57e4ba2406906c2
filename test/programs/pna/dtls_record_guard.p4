// Front end of a DTLS VPN concentrator (UDP 4433). A datagram starts with
// either a DTLS 1.2 record header (content type, version, epoch, 48-bit
// sequence number, length) or a DTLS 1.3 unified header, whose first byte
// carries flags for a connection id and the width of the sequence number;
// the parser tells them apart by a peek and reads either into one header
// union, the unified header's connection id being one byte here. Records
// are checked per connection: the connection is found by the client's
// address and port (and connection id, for DTLS 1.3), and a register per
// connection keeps the highest sequence number seen, so that a record far
// behind it (a replay or a record older than the window) goes to the
// discard port; handshakes and alerts always go to the control port. The
// connections are spread over the worker queues by an action profile,
// since many connections share one worker.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> DTLS_PORT = 4433;

const bit<8> CT_CHANGE_CIPHER = 20;
const bit<8> CT_APPLICATION = 23;

const bit<48> REPLAY_WINDOW = 64;

const PortId_t CONTROL_PORT = (PortId_t) 32w1;
const PortId_t DISCARD_PORT = (PortId_t) 32w15;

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

header dtls12_t {
    bit<8>  contentType;
    bit<16> version;
    bit<16> epoch;
    bit<48> seq;
    bit<16> length;
}

// 001CSLEE with C = 1 (a one-byte connection id), S = 1 (a 16-bit
// sequence number) and L = 1 (a length).
header dtls13_t {
    bit<3>  fixed;
    bit<1>  cidPresent;
    bit<1>  seqWide;
    bit<1>  lengthPresent;
    bit<2>  epochLow;
    bit<8>  cid;
    bit<16> seq;
    bit<16> length;
}

header_union dtls_record_u {
    dtls12_t v12;
    dtls13_t v13;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    dtls_record_u record;
}

struct metadata_t {
    bit<8>  cid;
    bit<48> seq;
    bit<16> conn;
    bool    isControl;
}

parser DtlsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            DTLS_PORT: parse_record;
            default: accept;
        }
    }
    state parse_record {
        transition select(pkt.lookahead<bit<8>>()) {
            CT_CHANGE_CIPHER &&& 0xfc: parse_v12;   // 20-23
            0x3c &&& 0xfc: parse_v13;               // 001111EE
            default: accept;
        }
    }
    state parse_v12 {
        pkt.extract(hdr.record.v12);
        meta.seq = hdr.record.v12.seq;
        meta.isControl = hdr.record.v12.contentType != CT_APPLICATION;
        transition accept;
    }
    state parse_v13 {
        pkt.extract(hdr.record.v13);
        meta.cid = hdr.record.v13.cid;
        meta.seq = (bit<48>) hdr.record.v13.seq;
        meta.isControl = false;
        transition accept;
    }
}

control ReplayCheck(in bit<16> conn, in bit<48> seq, out bool stale) {
    Register<bit<48>, bit<16>>(8192) highest;

    apply {
        bit<48> top = highest.read(conn);
        stale = seq + REPLAY_WINDOW <= top;
        if (seq > top) {
            highest.write(conn, seq);
        }
    }
}

control DtlsControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    ReplayCheck() replay;
    ActionProfile(256) workers;

    action connection(bit<16> conn) {
        meta.conn = conn;
    }
    action no_connection() {
        meta.conn = 0;
    }
    table connections {
        key = {
            hdr.ipv4.srcAddr       : exact;
            hdr.udp.srcPort        : exact;
            hdr.record.v13.isValid() : exact;
            meta.cid               : exact;
        }
        actions = { connection; @defaultonly no_connection; }
        const default_action = no_connection;
        size = 8192;
    }

    action to_worker(PortId_t port) {
        send_to_port(port);
    }
    table worker_of {
        key = { meta.conn : exact; }
        actions = { to_worker; }
        pna_implementation = workers;
        size = 8192;
    }

    apply {
        if (!hdr.record.v12.isValid() && !hdr.record.v13.isValid()) {
            send_to_port(hdr.udp.isValid() && hdr.udp.dstPort == DTLS_PORT ?
                         DISCARD_PORT : CONTROL_PORT);
            return;
        }
        if (meta.isControl) {
            send_to_port(CONTROL_PORT);
            return;
        }
        connections.apply();
        if (meta.conn == 0) {
            send_to_port(DISCARD_PORT);
            return;
        }
        bool stale;
        replay.apply(meta.conn, meta.seq, stale);
        if (stale) {
            send_to_port(DISCARD_PORT);
        } else {
            worker_of.apply();
        }
    }
}

control DtlsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.record);
    }
}

PNA_NIC(DtlsParser(), DtlsControl(), DtlsDeparser()) main;
