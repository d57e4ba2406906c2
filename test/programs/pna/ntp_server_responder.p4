// An NTP server answered by the PNA NIC itself. A client request (mode 3)
// to one of the server addresses is turned round in place: addresses and
// ports swapped, the client's transmit time copied into the origin field,
// and the receive and transmit times taken from the NIC's clock. The NIC
// counts microseconds; the controller writes into registers the NTP time
// (32.32 fixed point) at which that count was zero, and a signed fraction
// correction that its discipline loop adjusts. Clients over their rate get
// a kiss-of-death packet (stratum 0, "RATE"), and clients the access list
// does not know get "DENY". A reply carries no UDP checksum (zero, which
// IPv4 allows), as every field of it but the ports has changed.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> NTP_PORT = 123;
const bit<32> KOD_RATE = 0x52415445;
const bit<32> KOD_DENY = 0x44454e59;

enum bit<3> NtpMode {
    SYMMETRIC_ACTIVE = 1,
    CLIENT = 3,
    SERVER = 4,
    BROADCAST = 5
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

header ntp_t {
    bit<2>  leap;
    bit<3>  version;
    NtpMode mode;
    bit<8>  stratum;
    int<8>  poll;
    int<8>  precision;
    bit<32> rootDelay;
    bit<32> rootDispersion;
    bit<32> referenceId;
    bit<64> referenceTs;
    bit<64> originTs;
    bit<64> receiveTs;
    bit<64> transmitTs;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    udp_t      udp;
    ntp_t      ntp;
}

struct metadata_t {
    bit<64> now;
    bit<8>  stratum;
    bit<32> ref_id;
    bool    answer;
}

parser NtpParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        // Only a bare 48-byte NTP packet: no extension fields, no MAC.
        transition select(hdr.udp.dstPort, hdr.udp.length) {
            (NTP_PORT, 56): parse_ntp;
            default: accept;
        }
    }
    state parse_ntp {
        pkt.extract(hdr.ntp);
        transition accept;
    }
}

// Microseconds into 32.32 NTP units: times 4294.967296, as 4295 less the
// shifts that make up 0.0327.
bit<64> ntp_units(in bit<64> us) {
    return us * 4295 - (us >> 5) - (us >> 10) - (us >> 11);
}

control NtpControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<64>, bit<1>>(1) epoch;
    Register<int<32>, bit<1>>(1) correction;
    Meter<bit<12>>(4096, PNA_MeterType_t.PACKETS) client_rate;
    Hash<bit<12>>(PNA_HashAlgorithm_t.CRC32) client_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) acl_hits;

    action serve(bit<8> stratum, bit<32> ref_id) {
        meta.answer = true;
        meta.stratum = stratum;
        meta.ref_id = ref_id;
        acl_hits.count();
    }
    action deny() {
        meta.answer = true;
        meta.stratum = 0;
        meta.ref_id = KOD_DENY;
        acl_hits.count();
    }
    action pass_on() {
        meta.answer = false;
        acl_hits.count();
    }
    table clients {
        key = {
            hdr.ipv4.dstAddr : exact @name("server");
            hdr.ipv4.srcAddr : ternary @name("client");
            hdr.udp.srcPort  : range @name("client_port");
        }
        actions = { serve; deny; pass_on; }
        default_action = pass_on();
        pna_direct_counter = acl_hits;
        size = 1024;
    }

    action reply() {
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        bit<32> ip = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = ip;
        hdr.ipv4.ttl = 64;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = NTP_PORT;
        hdr.udp.checksum = 0;

        hdr.ntp.mode = NtpMode.SERVER;
        hdr.ntp.leap = meta.stratum == 0 ? 2w3 : 2w0;
        hdr.ntp.stratum = meta.stratum;
        hdr.ntp.precision = -20;
        hdr.ntp.rootDelay = 0;
        hdr.ntp.rootDispersion = 0x10;
        hdr.ntp.referenceId = meta.ref_id;
        hdr.ntp.referenceTs = meta.now;
        hdr.ntp.originTs = hdr.ntp.transmitTs;
        hdr.ntp.receiveTs = meta.now;
        hdr.ntp.transmitTs = meta.now;
        send_to_port(istd.input_port);
    }

    apply {
        if (!hdr.ntp.isValid() || hdr.ntp.mode != NtpMode.CLIENT) {
            return;
        }
        clients.apply();
        if (!meta.answer) {
            return;
        }
        bit<12> slot = client_hash.get_hash({hdr.ipv4.srcAddr});
        if (client_rate.execute(slot) == PNA_MeterColor_t.RED && meta.stratum != 0) {
            meta.stratum = 0;
            meta.ref_id = KOD_RATE;
        }
        bit<64> base = epoch.read(0);
        int<32> corr = correction.read(0);
        meta.now = base + ntp_units((bit<64>) istd.timestamp) + (bit<64>) (int<64>) corr;
        reply();
    }
}

control NtpDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        ck.clear();
        ck.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                   hdr.ipv4.totalLen, hdr.ipv4.identification,
                   hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                   hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr});
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.ntp);
    }
}

PNA_NIC(NtpParser(), NtpControl(), NtpDeparser()) main;
