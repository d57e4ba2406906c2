// Steering for an IKEv2 responder that runs as a pool of workers behind
// host vports, in front of a VPN concentrator. IKE arrives on UDP 500 and,
// behind NAT, on UDP 4500 after a four-octet non-ESP marker; on 4500 a
// one-octet payload is a NAT keepalive and anything else is ESP, which is
// the kernel's. The parser reads the IKE header and, when the first
// payload is a Notify, its header and type, to see a COOKIE.
//
// A new exchange (an IKE_SA_INIT request, responder SPI zero) goes to a
// worker picked by a hash of the initiator's SPI; every later message is
// steered by the responder SPI, whose top octet the workers set to their
// own number. Half-open floods are held off with cookies: each service has
// a direct meter, and each source /24 is hashed to a meter bucket; an
// initiation without a COOKIE that either meter marks red goes instead to
// the cookie challenger, a small daemon that only answers with a COOKIE
// notification, with a tag naming the bucket in front of the frame. An
// initiation that returns a cookie is always let through to its worker,
// which checks it. Exchange types, flags and lengths outside what a
// responder expects are counted per verdict and sent to a sink vport.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_STEER_TAG = 0x88b6;
const bit<8>  PROTO_UDP = 17;
const bit<16> PORT_IKE = 500;
const bit<16> PORT_IKE_NATT = 4500;

const bit<8>  EXCH_IKE_SA_INIT = 34;
const bit<8>  PAYLOAD_NOTIFY = 41;
const bit<16> NOTIFY_COOKIE = 16390;

const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t KERNEL_VPORT = (PortId_t) 32w0x100;
const PortId_t CHALLENGER_VPORT = (PortId_t) 32w0x1f0;
const PortId_t SINK_VPORT = (PortId_t) 32w0x1ff;

typedef bit<10> Bucket_t;

error { UnsupportedIkeVersion, ShortIkeMessage }

header steer_tag_t { bit<16> bucket; bit<8> service; bit<8> reserved; bit<16> etherType; }
header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4>  ihl;      bit<8>  tos;    bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8>  ttl;      bit<8>  protocol; bit<16> hdrChecksum;
    bit<32> srcAddr;  bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header non_esp_marker_t { bit<32> zero; }
header keepalive_t { bit<8> value; }

header ike_t {
    bit<64> initiatorSpi;
    bit<64> responderSpi;
    bit<8>  nextPayload;
    bit<4>  majorVersion; bit<4> minorVersion;
    bit<8>  exchangeType;
    bit<2>  reserved1; bit<1> response; bit<1> higherVersion; bit<1> initiator; bit<3> reserved2;
    bit<32> messageId;
    bit<32> length;
}
header ike_payload_t { bit<8> nextPayload; bit<1> critical; bit<7> reserved; bit<16> length; }
header ike_notify_t { bit<8> protocolId; bit<8> spiSize; bit<16> notifyType; }

struct headers_t {
    steer_tag_t      tag;
    ethernet_t       ethernet;
    ipv4_t           ipv4;
    udp_t            udp;
    non_esp_marker_t marker;
    keepalive_t      keepalive;
    ike_t            ike;
    ike_payload_t    firstPayload;
    ike_notify_t     notify;
}

struct metadata_t {
    bool    esp;
    bool    hasCookie;
}

parser IkeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        // Fragments of large IKE_AUTH messages go to the kernel whole.
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0b000 &&& 0b001, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            PORT_IKE: parse_ike;
            PORT_IKE_NATT: parse_natt;
            default: accept;
        }
    }
    state parse_natt {
        transition select(hdr.udp.length, pkt.lookahead<bit<32>>()) {
            (9, _): parse_keepalive;
            (10 .. 0xffff, 0): parse_marker;
            default: esp_in_udp;
        }
    }
    state parse_keepalive { pkt.extract(hdr.keepalive); transition accept; }
    state esp_in_udp { meta.esp = true; transition accept; }
    state parse_marker { pkt.extract(hdr.marker); transition parse_ike; }
    state parse_ike {
        pkt.extract(hdr.ike);
        verify(hdr.ike.majorVersion == 2, error.UnsupportedIkeVersion);
        verify(hdr.ike.length >= 28, error.ShortIkeMessage);
        transition select(hdr.ike.nextPayload) {
            PAYLOAD_NOTIFY: parse_notify;
            default: accept;
        }
    }
    state parse_notify {
        pkt.extract(hdr.firstPayload);
        pkt.extract(hdr.notify);
        transition select(hdr.notify.notifyType) {
            NOTIFY_COOKIE: cookie;
            default: accept;
        }
    }
    state cookie { meta.hasCookie = true; transition accept; }
}

control IkeControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) service_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) service_traffic;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS) verdicts;
    Meter<Bucket_t>(1024, PNA_MeterType_t.PACKETS) source_rate;
    Register<bit<32>, Bucket_t>(1024) challenges;
    Register<bit<32>, bit<8>>(256) steered_per_worker;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) source_hash;
    Hash<bit<8>>(PNA_HashAlgorithm_t.CRC32) spi_hash;

    bit<32> workerBase = 0;
    bit<8>  workerCount = 1;
    bit<8>  serviceIdx = 0;
    bit<8>  worker = 0;
    PNA_MeterColor_t serviceColour = PNA_MeterColor_t.GREEN;
    bool    malformed = false;

    action service(bit<32> base, bit<8> count, bit<8> index) {
        service_traffic.count();
        serviceColour = service_rate.execute();
        workerBase = base;
        workerCount = count;
        serviceIdx = index;
    }
    action not_ours() { service_traffic.count(); }
    table services {
        key = {
            hdr.ipv4.dstAddr : lpm @name("responder_addr");
            hdr.udp.dstPort  : exact @name("port");
        }
        actions = { service; not_ours; }
        const default_action = not_ours();
        pna_direct_meter = service_rate;
        pna_direct_counter = service_traffic;
        size = 64;
    }

    action expected() { verdicts.count(); }
    action unexpected() { verdicts.count(); malformed = true; }
    table message_check {
        key = {
            hdr.ike.exchangeType : range @name("exchange");
            hdr.ike.response     : exact @name("response");
            hdr.ike.initiator    : ternary @name("initiator");
            hdr.ike.length       : range @name("length");
        }
        actions = { expected; unexpected; }
        const default_action = unexpected();
        pna_direct_counter = verdicts;
        const entries = {
            // IKE_SA_INIT requests come from the initiator and hold at
            // least an SA, a KE and a nonce.
            (EXCH_IKE_SA_INIT .. EXCH_IKE_SA_INIT, 0, 1, 80 .. 65535) : expected();
            // IKE_AUTH, CREATE_CHILD_SA, INFORMATIONAL, IKE_SESSION_RESUME,
            // both ways, and IKE_INTERMEDIATE and IKE_FOLLOWUP_KE.
            (35 .. 38, 0, _, 28 .. 65535)   : expected();
            (35 .. 38, 1, _, 28 .. 65535)   : expected();
            (43 .. 44, 0, _, 28 .. 65535)   : expected();
            (43 .. 44, 1, _, 28 .. 65535)   : expected();
        }
        size = 16;
    }

    action owned_by(bit<8> index) { worker = index; }
    action unknown_owner() { worker = 0xff; }
    table spi_owners {
        key = { hdr.ike.responderSpi[63:56] : exact @name("spi_prefix"); }
        actions = { owned_by; unknown_owner; }
        const default_action = unknown_owner();
        size = 256;
    }

    apply {
        if (istd.input_port != UPLINK) {
            send_to_port(UPLINK);
            return;
        }
        if (hdr.keepalive.isValid()) {
            send_to_port(SINK_VPORT);
            return;
        }
        if (!hdr.ike.isValid() || istd.parser_error != error.NoError) {
            send_to_port(KERNEL_VPORT);
            return;
        }
        if (!services.apply().hit) {
            send_to_port(KERNEL_VPORT);
            return;
        }
        message_check.apply();
        if (malformed) {
            send_to_port(SINK_VPORT);
            return;
        }
        if (hdr.ike.responderSpi == 0) {
            if (!meta.hasCookie) {
                Bucket_t bucket = (Bucket_t) source_hash.get_hash({ hdr.ipv4.srcAddr[31:8] });
                PNA_MeterColor_t sourceColour = source_rate.execute(bucket);
                if (sourceColour == PNA_MeterColor_t.RED || serviceColour == PNA_MeterColor_t.RED) {
                    challenges.write(bucket, challenges.read(bucket) + 1);
                    hdr.tag.setValid();
                    hdr.tag.bucket = (bit<16>) bucket;
                    hdr.tag.service = serviceIdx;
                    hdr.tag.reserved = 0;
                    hdr.tag.etherType = ETHERTYPE_STEER_TAG;
                    send_to_port(CHALLENGER_VPORT);
                    return;
                }
            }
            worker = spi_hash.get_hash(8w0, { hdr.ike.initiatorSpi, hdr.ipv4.srcAddr }, workerCount);
        } else {
            spi_owners.apply();
            if (worker >= workerCount) {
                // An SPI no worker handed out: the kernel logs it.
                send_to_port(KERNEL_VPORT);
                return;
            }
        }
        steered_per_worker.write(worker, steered_per_worker.read(worker) + 1);
        send_to_port((PortId_t) (workerBase + (bit<32>) worker));
    }
}

control IkeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.tag);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.marker);
        pkt.emit(hdr.keepalive);
        pkt.emit(hdr.ike);
        pkt.emit(hdr.firstPayload);
        pkt.emit(hdr.notify);
    }
}

PNA_NIC(IkeParser(), IkeControl(), IkeDeparser()) main;
