// A guard against over-read heartbeats ("Heartbleed") in front of a host's
// TLS services. A TCP segment to one of the TLS ports whose payload starts
// with a TLS record has the record header read past the TCP options; a
// heartbeat request is malicious when its claimed payload, with the message
// header and the 16 bytes of padding the protocol requires, does not fit
// in its record. The first malicious request from a source bucket is
// mirrored to the intrusion-detection session as evidence; each one is
// dropped and counted against its bucket, and a bucket with three strikes
// loses all of its TLS traffic. Records of SSL 3.0 and older are refused,
// as are those of versions no TLS has, and heartbeats to the services that
// do not offer the extension.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  TLS_HEARTBEAT = 24;
const bit<8>  HEARTBEAT_REQUEST = 1;
const bit<8>  STRIKES_TO_BLOCK = 3;
const MirrorSessionId_t IDS_SESSION = (MirrorSessionId_t) 16w3;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;
const PortId_t UPLINK = (PortId_t) 32w0;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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

header tcp_options_t {
    varbit<320> options;
}

header tls_record_t {
    bit<8>  content_type;
    bit<16> version;
    bit<16> length;
}

header heartbeat_t {
    bit<8>  msg_type;
    bit<16> payload_length;
}

struct headers_t {
    ethernet_t    eth;
    ipv4_t        ipv4;
    tcp_t         tcp;
    tcp_options_t tcp_opts;
    tls_record_t  record;
    heartbeat_t   heartbeat;
}

struct meta_t {
    bit<16> bucket;
    bit<8>  strikes;
    bool    tls;
    bool    refuse;
}

parser GuardParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (5, PROTO_TCP, 0): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        pkt.extract(hdr.tcp_opts, ((bit<32>) hdr.tcp.dataOffset - 5) << 5);
        transition select(hdr.tcp.dstPort) {
            443: parse_record;
            465: parse_record;
            636: parse_record;
            993: parse_record;
            995: parse_record;
            8443: parse_record;
            default: accept;
        }
    }
    state parse_record {
        meta.tls = true;
        // A payload that starts mid-record is not looked into.
        transition select(pkt.lookahead<tls_record_t>().content_type) {
            20 .. 24: read_record;
            default: accept;
        }
    }
    state read_record {
        pkt.extract(hdr.record);
        transition select(hdr.record.content_type) {
            TLS_HEARTBEAT: parse_heartbeat;
            default: accept;
        }
    }
    state parse_heartbeat {
        pkt.extract(hdr.heartbeat);
        transition accept;
    }
}

control GuardControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) bucket_hash;
    Register<bit<8>, bit<16>>(65536) strikes;
    // 0 passed, 1 blocked source, 2 old version, 3 unoffered heartbeat,
    // 4 over-read.
    Counter<bit<32>, bit<3>>(5, PNA_CounterType_t.PACKETS) verdicts;

    action refuse() {
        meta.refuse = true;
    }

    action accept_record() {
        meta.refuse = false;
    }

    table record_policy {
        key = {
            hdr.record.content_type : ternary @name("content_type");
            hdr.record.version      : range @name("version");
        }
        actions = { refuse; accept_record; }
        const default_action = accept_record();
        const entries = {
            (_, 0x0000 .. 0x0300): refuse();
            (_, 0x0305 .. 0xffff): refuse();
        }
        size = 16;
    }

    // Services that offer the heartbeat extension; a heartbeat to any other
    // is refused.
    table heartbeat_services {
        key = {
            hdr.ipv4.dstAddr : lpm @name("server");
            hdr.tcp.dstPort  : exact @name("port");
        }
        actions = { refuse; accept_record; }
        const default_action = refuse();
        size = 256;
    }

    apply {
        if (!meta.tls || istd.input_port != UPLINK) {
            send_to_port(istd.input_port == UPLINK ? HOST_VPORT : UPLINK);
            return;
        }
        meta.bucket = bucket_hash.get_hash({ hdr.ipv4.srcAddr });
        meta.strikes = strikes.read(meta.bucket);
        if (meta.strikes >= STRIKES_TO_BLOCK) {
            verdicts.count(1);
            drop_packet();
            return;
        }
        send_to_port(HOST_VPORT);
        if (!hdr.record.isValid()) {
            verdicts.count(0);
            return;
        }
        record_policy.apply();
        if (meta.refuse) {
            verdicts.count(2);
            drop_packet();
            return;
        }
        if (!hdr.heartbeat.isValid() || hdr.heartbeat.msg_type != HEARTBEAT_REQUEST) {
            verdicts.count(0);
            return;
        }
        heartbeat_services.apply();
        if (meta.refuse) {
            verdicts.count(3);
            drop_packet();
        } else if ((bit<17>) hdr.heartbeat.payload_length + 19 > (bit<17>) hdr.record.length) {
            if (meta.strikes == 0) {
                mirror_packet((MirrorSlotId_t) 8w0, IDS_SESSION);
            }
            strikes.write(meta.bucket, meta.strikes + 1);
            verdicts.count(4);
            drop_packet();
        } else {
            verdicts.count(0);
        }
    }
}

control GuardDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.tcp_opts);
        pkt.emit(hdr.record);
        pkt.emit(hdr.heartbeat);
    }
}

PNA_NIC(GuardParser(), GuardControl(), GuardDeparser()) main;
