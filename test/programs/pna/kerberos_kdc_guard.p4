// A Kerberos KDC guard on the PNA NIC of a domain controller. Kerberos runs
// on port 88 over UDP and over TCP, where a four-byte record mark (its top
// bit reserved, zero) comes first; the message's ASN.1 application tag says
// what it is. Requests (AS-REQ, TGS-REQ) come from the clients' networks
// only, each network a realm site whose authentication rate a meter
// bounds. Password guessing shows as KRB-ERROR answers from the KDC: each
// one counts against the client (a register cell picked by a hash of its
// address, with the time of the last error in a second register), and a
// client with too many recent errors has its AS-REQs dropped until it has
// been quiet for a while. Other messages sent to the KDC (an AP-REQ or
// garbage) are dropped; the KDC's answers go out as they are.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_KERBEROS = 88;

// ASN.1 application tags of the messages.
const bit<8> TAG_AS_REQ = 0x6a;
const bit<8> TAG_TGS_REQ = 0x6c;
const bit<8> TAG_KRB_ERROR = 0x7e;

const PortId_t KDC_VPORT = (PortId_t) 32w3;
const PortId_t UPLINK_PORT = (PortId_t) 32w0;

// Errors before a lockout, and the quiet time that lifts it, in units of
// 2^20 ns (about a millisecond).
const bit<8>  MAX_ERRORS = 10;
const bit<32> QUIET_TIME = 60000;

error {
    ReservedRecordMarkBit
}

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

// Without options: a KDC's TCP messages start a segment of their own.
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

header record_mark_t {
    bit<1>  reserved;
    bit<31> length;
}

header krb_t {
    bit<8> tag;
    bit<8> length;
}

struct headers_t {
    ethernet_t    ethernet;
    ipv4_t        ipv4;
    udp_t         udp;
    tcp_t         tcp;
    record_mark_t mark;
    krb_t         krb;
}

struct metadata_t {
    bit<16> sport;
    bit<16> dport;
    bit<4>  site;
}

parser KrbParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
            (5, 0, PROTO_TCP): parse_tcp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.sport = hdr.udp.srcPort;
        meta.dport = hdr.udp.dstPort;
        transition select(hdr.udp.dstPort, hdr.udp.srcPort, hdr.udp.length) {
            (_, _, 0 .. 9): accept;
            (PORT_KERBEROS, _, _): parse_krb;
            (_, PORT_KERBEROS, _): parse_krb;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.sport = hdr.tcp.srcPort;
        meta.dport = hdr.tcp.dstPort;
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort, hdr.tcp.srcPort,
                          hdr.ipv4.totalLen) {
            (_, _, _, 0 .. 45): accept;
            (5, PORT_KERBEROS, _, _): parse_mark;
            (5, _, PORT_KERBEROS, _): parse_mark;
            default: accept;
        }
    }
    state parse_mark {
        pkt.extract(hdr.mark);
        verify(hdr.mark.reserved == 0, error.ReservedRecordMarkBit);
        transition parse_krb;
    }
    state parse_krb {
        pkt.extract(hdr.krb);
        transition accept;
    }
}

control KrbGuard(inout headers_t hdr, inout metadata_t meta,
                 in pna_main_input_metadata_t istd,
                 inout pna_main_output_metadata_t ostd) {
    Register<bit<8>, bit<12>>(4096) error_count;
    Register<bit<32>, bit<12>>(4096) last_error;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) client_hash;
    Meter<bit<4>>(16, PNA_MeterType_t.PACKETS) site_rate;
    Counter<bit<64>, bit<8>>(128, PNA_CounterType_t.PACKETS) by_tag;
    Counter<bit<32>, bit<12>>(4096, PNA_CounterType_t.PACKETS) lockouts;

    action client_site(bit<4> site) {
        meta.site = site;
    }
    action stranger() {
        drop_packet();
        exit;
    }
    table sites {
        key = { hdr.ipv4.srcAddr : lpm @name("client"); }
        actions = { client_site; stranger; }
        default_action = stranger();
        size = 512;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (!hdr.krb.isValid()) {
            send_to_port(istd.input_port == UPLINK_PORT ? KDC_VPORT : UPLINK_PORT);
            return;
        }
        by_tag.count(hdr.krb.tag & 0x7f);
        bit<32> now = (bit<32>) ((bit<64>) istd.timestamp >> 20);

        if (istd.input_port != UPLINK_PORT) {
            // An answer of the KDC; its errors count against the client.
            send_to_port(UPLINK_PORT);
            if (meta.sport == PORT_KERBEROS && hdr.krb.tag == TAG_KRB_ERROR) {
                bit<12> cell = client_hash.get_hash({ hdr.ipv4.dstAddr });
                error_count.write(cell, error_count.read(cell) |+| 1);
                last_error.write(cell, now);
            }
            return;
        }

        if (meta.dport != PORT_KERBEROS
            || (hdr.krb.tag != TAG_AS_REQ && hdr.krb.tag != TAG_TGS_REQ)) {
            drop_packet();
            return;
        }
        sites.apply();
        if (hdr.krb.tag == TAG_AS_REQ) {
            bit<12> cell = client_hash.get_hash({ hdr.ipv4.srcAddr });
            bit<8> errors = error_count.read(cell);
            if (now - last_error.read(cell) > QUIET_TIME) {
                error_count.write(cell, 0);
            } else if (errors >= MAX_ERRORS) {
                lockouts.count(cell);
                drop_packet();
                return;
            }
            if (site_rate.execute(meta.site) == PNA_MeterColor_t.RED) {
                drop_packet();
                return;
            }
        }
        send_to_port(KDC_VPORT);
    }
}

control KrbDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.mark);
        pkt.emit(hdr.krb);
    }
}

PNA_NIC(KrbParser(), KrbGuard(), KrbDeparser()) main;
