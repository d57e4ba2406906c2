// IKEv2 front door of a VPN concentrator, on its PNA NIC. Half-open
// IKE_SA_INIT requests are what a flood against an IKE responder is made
// of, so the NIC meters them per source prefix (a direct meter on the
// prefix table, whose rates the operator sets per entry): within the rate
// they reach the IKE daemon's vport; above the committed rate a random
// quarter of them, and above the peak rate all of them, go to the cookie
// responder instead, which answers with a COOKIE notification and keeps no
// state. A count per source slot of requests not yet followed by an
// IKE_AUTH (saturating, so a slot never wraps back to zero) sends a source
// that opened too many to the cookie responder as well. IKE on port 4500
// is told from ESP by its non-ESP marker; ESP and NAT keepalives pass.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> IKE_PORT = 500;
const bit<16> NATT_PORT = 4500;

const PortId_t NET_PORT    = (PortId_t) 0;
const PortId_t IKED_PORT   = (PortId_t) 1;
const PortId_t COOKIE_PORT = (PortId_t) 2;
const PortId_t ESP_PORT    = (PortId_t) 3;

const bit<8> HALF_OPEN_LIMIT = 8;

enum bit<8> exchange_t {
    IKE_SA_INIT     = 34,
    IKE_AUTH        = 35,
    CREATE_CHILD_SA = 36,
    INFORMATIONAL   = 37
}

enum bit<2> path_t {
    IKED   = 0,
    COOKIE = 1,
    ESP    = 2
}

error {
    BadIkeVersion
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

header non_esp_marker_t {
    bit<32> zero;
}

header ike_t {
    bit<64>    initiatorSpi;
    bit<64>    responderSpi;
    bit<8>     nextPayload;
    bit<4>     majorVersion;
    bit<4>     minorVersion;
    exchange_t exchangeType;
    bit<2>     flagsHigh;
    bit<1>     response;
    bit<1>     higherVersion;
    bit<1>     initiator;
    bit<3>     flagsLow;
    bit<32>    messageId;
    bit<32>    length;
}

struct headers_t {
    ethernet_t       ethernet;
    ipv4_t           ipv4;
    udp_t            udp;
    non_esp_marker_t marker;
    ike_t            ike;
}

struct metadata_t {
    path_t           path;
    PNA_MeterColor_t colour;
    bool             is_esp;
    bit<10>          slot;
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
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort, hdr.udp.length) {
            (IKE_PORT, _): parse_ike;
            (NATT_PORT, 9): accept;        // NAT keepalive: one 0xff byte
            (NATT_PORT, _): parse_natt;
            default: accept;
        }
    }
    state parse_natt {
        transition select(pkt.lookahead<bit<32>>()) {
            0: parse_marker;
            default: esp;
        }
    }
    state esp {
        meta.is_esp = true;
        transition accept;
    }
    state parse_marker {
        pkt.extract(hdr.marker);
        transition parse_ike;
    }
    state parse_ike {
        pkt.extract(hdr.ike);
        verify(hdr.ike.majorVersion == 2, error.BadIkeVersion);
        transition accept;
    }
}

control IkeControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.PACKETS) init_meter;
    Random<bit<2>>(0, 3) quarter;
    Register<bit<8>, bit<10>>(1024) half_open;
    Hash<bit<10>>(PNA_HashAlgorithm_t.CRC32) source_hash;

    action metered() {
        meta.colour = init_meter.execute();
    }

    // Source prefixes with their own request rates (entries' meter
    // configurations); the whole address space has one entry at least.
    table init_sources {
        key = {
            hdr.ipv4.srcAddr : lpm @name("source");
        }
        actions = { metered; @defaultonly NoAction; }
        pna_direct_meter = init_meter;
        default_action = NoAction();
        size = 1024;
    }

    apply {
        if (istd.input_port != NET_PORT) {
            send_to_port(NET_PORT);
            exit;
        }
        if (meta.is_esp) {
            send_to_port(ESP_PORT);
            exit;
        }
        send_to_port(IKED_PORT);
        if (!hdr.ike.isValid() || istd.parser_error != error.NoError) {
            exit;
        }
        meta.slot = source_hash.get_hash({hdr.ipv4.srcAddr});
        bit<8> opened = half_open.read(meta.slot);
        meta.path = path_t.IKED;
        if (hdr.ike.exchangeType == exchange_t.IKE_SA_INIT && hdr.ike.initiator == 1 &&
            hdr.ike.response == 0 && hdr.ike.responderSpi == 0) {
            meta.colour = PNA_MeterColor_t.GREEN;
            init_sources.apply();
            if (meta.colour == PNA_MeterColor_t.RED) {
                meta.path = path_t.COOKIE;
            } else if (meta.colour == PNA_MeterColor_t.YELLOW) {
                if (quarter.read() == 0) {
                    meta.path = path_t.COOKIE;
                }
            }
            if (opened >= HALF_OPEN_LIMIT) {
                meta.path = path_t.COOKIE;
            }
            if (meta.path == path_t.IKED) {
                half_open.write(meta.slot, opened |+| 1);
            }
        } else if (hdr.ike.exchangeType == exchange_t.IKE_AUTH && hdr.ike.initiator == 1) {
            half_open.write(meta.slot, opened |-| 1);
        }
        if (meta.path == path_t.COOKIE) {
            send_to_port(COOKIE_PORT);
        }
    }
}

control IkeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.marker);
        pkt.emit(hdr.ike);
    }
}

PNA_NIC(IkeParser(), IkeControl(), IkeDeparser()) main;
