// A TACACS+ front door (RFC 8907) on the NIC of an AAA server. Network
// devices (NASes) open TCP connections to port 49; the server runs several
// workers on host vports, and a connection sticks to one of them by a hash
// of its addresses and ports. The parser reads the TCP options as a stack
// of words, noting a TCP-MD5 signature option, and the TACACS+ header when
// the segment carries one at its start. Only NASes the controller knows
// may connect (by prefix, with per-NAS settings: whether the connection
// must be signed, whether single-connect mode is allowed); connection
// attempts are metered per NAS, and a table of constant entries checks
// the header: never the unencrypted flag, only the three packet types,
// and odd sequence numbers from the client. Sessions started are counted
// per NAS in a register. Replies from the server leave with a DSCP chosen
// by the destination prefix; the deparser computes the IPv4 checksum of
// what leaves, which the parser verified for what came in.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<16> TACACS_PORT = 49;
const bit<4>  TACACS_MAJOR = 0xc;

const PortId_t UPLINK_PORT   = (PortId_t) 32w0;
const PortId_t HOST_VPORT    = (PortId_t) 32w0x30;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x3f;
const bit<32>  WORKER_VPORT_BASE = 0x31;
const bit<32>  WORKERS = 8;

const bit<6> DSCP_CS2 = 16;

typedef bit<6> NasId_t;

enum bit<8> Reason {
    NONE = 0, UNKNOWN_NAS = 1, UNENCRYPTED = 2, BAD_TYPE = 3, EVEN_SEQUENCE = 4,
    UNSIGNED = 5, SINGLE_CONNECT = 6, CONNECT_RATE = 7, MALFORMED = 8
}

error { BadIpv4Checksum, BadTcpOffset, BadTacacsVersion }

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset; bit<8> ttl;
    bit<8> protocol; bit<16> hdrChecksum; bit<32> srcAddr; bit<32> dstAddr;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seqNo; bit<32> ackNo;
    bit<4> dataOffset; bit<4> reserved; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgentPtr;
}
header tcp_opt_word_t { bit<32> data; }
header tacacs_t {
    bit<4> major; bit<4> minor; bit<8> type; bit<8> seqNo; bit<8> flags;
    bit<32> sessionId; bit<32> length;
}

struct headers_t {
    ethernet_t        ethernet;
    ipv4_t            ipv4;
    tcp_t             tcp;
    tcp_opt_word_t[10] opts;
    tacacs_t          tacacs;
}

struct metadata_t {
    bit<4>  optWords;
    bit<16> payloadLen;
    bool    signed;
    NasId_t nas;
    bool    requireSignature;
    bool    singleConnectOk;
    Reason  reason;
    PNA_MeterColor_t colour;
}

// A SYN without ACK: a new connection.
bool opens_connection(in tcp_t tcp) {
    return (tcp.flags & 0x12) == 0x02;
}

// The TCP-MD5 option (kind 19, length 18) starting in either half of an
// option word; it is placed behind NOPs, so it starts on a half word.
bool has_md5_option(in bit<32> word) {
    return word[31:16] == 0x1312 || word[15:0] == 0x1312;
}

parser TacacsParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ipck;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        ipck.clear();
        ipck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                   hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                   hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                   hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(ipck.get() == hdr.ipv4.hdrChecksum, error.BadIpv4Checksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        verify(hdr.tcp.dataOffset >= 5, error.BadTcpOffset);
        meta.optWords = hdr.tcp.dataOffset - 5;
        transition select(meta.optWords) {
            0: after_options;
            default: parse_option_word;
        }
    }
    state parse_option_word {
        pkt.extract(hdr.opts.next);
        meta.signed = meta.signed || has_md5_option(hdr.opts.last.data);
        meta.optWords = meta.optWords - 1;
        transition select(meta.optWords) {
            0: after_options;
            default: parse_option_word;
        }
    }
    state after_options {
        meta.payloadLen = hdr.ipv4.totalLen - 20 - ((bit<16>) hdr.tcp.dataOffset << 2);
        transition select(hdr.tcp.dstPort, meta.payloadLen) {
            (TACACS_PORT, 0 .. 11): accept;     // no room for a header
            (TACACS_PORT, _): parse_tacacs;
            default: accept;
        }
    }
    state parse_tacacs {
        pkt.extract(hdr.tacacs);
        verify(hdr.tacacs.major == TACACS_MAJOR, error.BadTacacsVersion);
        transition accept;
    }
}

control TacacsControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Meter<NasId_t>(64, PNA_MeterType_t.PACKETS) connect_rate;
    Register<bit<32>, NasId_t>(64) sessions_started;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) conn_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) nas_traffic;

    action set_nas(NasId_t id, bit<1> require_signature, bit<1> single_connect_ok) {
        nas_traffic.count();
        meta.nas = id;
        meta.requireSignature = require_signature == 1;
        meta.singleConnectOk = single_connect_ok == 1;
    }
    action refuse(Reason reason) { meta.reason = reason; }
    table nas_clients {
        key = { hdr.ipv4.srcAddr : lpm @name("nas"); }
        actions = { set_nas; refuse; }
        default_action = refuse(Reason.UNKNOWN_NAS);
        pna_direct_counter = nas_traffic;
        size = 8192;
    }

    action allow() { }
    // The first matching entry wins.
    table header_checks {
        key = {
            hdr.tacacs.flags : ternary @name("flags");
            hdr.tacacs.type  : range @name("type");
            hdr.tacacs.seqNo : ternary @name("seq_no");
        }
        actions = { allow; refuse; }
        const default_action = refuse(Reason.BAD_TYPE);
        const entries = {
            (0x01 &&& 0x01, _, _)            : refuse(Reason.UNENCRYPTED);
            (_, 1 .. 3, 0x01 &&& 0x01)       : allow();
            (_, 1 .. 3, _)                   : refuse(Reason.EVEN_SEQUENCE);
        }
    }

    action mark(bit<6> dscp) { hdr.ipv4.dscp = dscp; }
    table reply_marking {
        key = {
            hdr.ipv4.dstAddr : lpm @name("nas");
            hdr.tcp.srcPort  : exact @name("port");
        }
        actions = { mark; }
        default_action = mark(DSCP_CS2);
        size = 256;
    }

    apply {
        if (istd.input_port != UPLINK_PORT) {
            send_to_port(UPLINK_PORT);
            if (hdr.tcp.isValid() && hdr.tcp.srcPort == TACACS_PORT) {
                reply_marking.apply();
            }
            return;
        }
        send_to_port(HOST_VPORT);
        if (istd.parser_error == error.BadIpv4Checksum) {
            send_to_port(DISCARD_VPORT);
            return;
        }
        if (!hdr.tcp.isValid() || hdr.tcp.dstPort != TACACS_PORT) {
            return;
        }
        nas_clients.apply();
        if (istd.parser_error != error.NoError) {
            meta.reason = Reason.MALFORMED;
        } else if (meta.reason == Reason.NONE) {
            if (meta.requireSignature && !meta.signed) {
                meta.reason = Reason.UNSIGNED;
            } else if (opens_connection(hdr.tcp)) {
                meta.colour = connect_rate.execute(meta.nas);
                if (meta.colour == PNA_MeterColor_t.RED) {
                    meta.reason = Reason.CONNECT_RATE;
                }
            } else if (hdr.tacacs.isValid()) {
                switch (header_checks.apply().action_run) {
                    allow: {
                        if (hdr.tacacs.flags[2:2] == 1 && !meta.singleConnectOk) {
                            meta.reason = Reason.SINGLE_CONNECT;
                        } else if (hdr.tacacs.seqNo == 1) {
                            sessions_started.write(meta.nas,
                                                   sessions_started.read(meta.nas) + 1);
                        }
                    }
                }
            }
        }
        if (meta.reason != Reason.NONE) {
            send_to_port(DISCARD_VPORT);
            return;
        }
        bit<32> worker = conn_hash.get_hash(WORKER_VPORT_BASE,
                                            { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                              hdr.tcp.srcPort, hdr.tcp.dstPort },
                                            WORKERS);
        send_to_port((PortId_t) worker);
    }
}

control TacacsDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    apply {
        // Only a reply's DSCP changes. A header from the network whose
        // checksum was wrong is never passed on, and the host leaves the
        // checksum to the NIC, so it is computed for every packet.
        ipck.clear();
        ipck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                   hdr.ipv4.totalLen, hdr.ipv4.identification, hdr.ipv4.flags,
                   hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                   hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.opts);
        pkt.emit(hdr.tacacs);
    }
}

PNA_NIC(TacacsParser(), TacacsControl(), TacacsDeparser()) main;
