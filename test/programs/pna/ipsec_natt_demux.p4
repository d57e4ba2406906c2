// Demultiplexes IPsec NAT traversal traffic on UDP port 4500: keepalives are answered locally, IKE goes to the control vport, ESP is spread over crypto queues by SPI through an action selector.
// After the UDP header, a single 0xff byte is a NAT keepalive, four zero
// bytes (the non-ESP marker) precede an IKE message, anything else is an
// ESP header whose first word is the SPI. ESP-in-UDP packets are steered
// to one member of the tunnel's group of crypto vports, picked by a hash
// of the SPI and the outer addresses. Keepalives are turned around to the
// sender. IKE from a peer above its rate is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> NATT_PORT = 4500;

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

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

header keepalive_t { bit<8> marker; }
header non_esp_marker_t { bit<32> zero; }

header ike_t {
    bit<64> initiatorSpi;
    bit<64> responderSpi;
    bit<8>  nextPayload;
    bit<8>  version;
    bit<8>  exchangeType;
    bit<8>  flags;
}

header esp_t {
    bit<32> spi;
    bit<32> seq;
}

struct headers_t {
    ethernet_t       ethernet;
    ipv4_t           ipv4;
    udp_t            udp;
    keepalive_t      keepalive;
    non_esp_marker_t marker;
    ike_t            ike;
    esp_t            esp;
}

struct metadata_t {
    bit<32> spi;
}

parser NattParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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
        transition select(hdr.udp.dstPort, hdr.udp.length) {
            (NATT_PORT, 9): parse_keepalive;
            (NATT_PORT, _): parse_payload;
            default: accept;
        }
    }
    state parse_keepalive {
        pkt.extract(hdr.keepalive);
        transition accept;
    }
    state parse_payload {
        transition select(pkt.lookahead<bit<32>>()) {
            0: parse_ike;
            default: parse_esp;
        }
    }
    state parse_ike {
        pkt.extract(hdr.marker);
        pkt.extract(hdr.ike);
        transition accept;
    }
    state parse_esp {
        pkt.extract(hdr.esp);
        meta.spi = hdr.esp.spi;
        transition accept;
    }
}

control NattControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) crypto_queues;
    Meter<bit<10>>(1024, PNA_MeterType_t.PACKETS) ike_rate;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC16) peer_hash;

    action to_crypto(PortId_t vport, ClassOfService_t cos) {
        send_to_port(vport);
        ostd.class_of_service = cos;
    }
    action no_tunnel() {
        drop_packet();
    }
    table esp_tunnels {
        key = {
            hdr.ipv4.dstAddr : exact @name("local");
            meta.spi         : selector;
            hdr.ipv4.srcAddr : selector;
            hdr.udp.srcPort  : selector;
        }
        actions = { to_crypto; no_tunnel; }
        pna_implementation = crypto_queues;
        size = 4096;
    }

    action to_ike(PortId_t vport) { send_to_port(vport); }
    table ike_vport {
        key = { hdr.ipv4.dstAddr : exact @name("local"); }
        actions = { to_ike; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    // Answer a keepalive: swap both address pairs and send it back out of
    // the port it came in on.
    action turn_around() {
        bit<48> mac = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        bit<32> addr = hdr.ipv4.srcAddr;
        hdr.ipv4.srcAddr = hdr.ipv4.dstAddr;
        hdr.ipv4.dstAddr = addr;
        hdr.udp.dstPort = hdr.udp.srcPort;
        hdr.udp.srcPort = NATT_PORT;
        hdr.udp.checksum = 0;
        hdr.ipv4.ttl = 64;
        send_to_port(istd.input_port);
    }

    apply {
        if (hdr.keepalive.isValid()) {
            if (hdr.keepalive.marker == 0xff) {
                turn_around();
            } else {
                drop_packet();
            }
        } else if (hdr.ike.isValid()) {
            bit<10> slot = peer_hash.get_hash(hdr.ipv4.srcAddr ++ hdr.udp.srcPort);
            if (ike_rate.execute(slot) == PNA_MeterColor_t.RED) {
                drop_packet();
            } else {
                ike_vport.apply();
            }
        } else if (hdr.esp.isValid()) {
            esp_tunnels.apply();
        }
    }
}

control NattDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.keepalive);
        pkt.emit(hdr.marker);
        pkt.emit(hdr.ike);
        pkt.emit(hdr.esp);
    }
}

PNA_NIC(NattParser(), NattControl(), NattDeparser()) main;
