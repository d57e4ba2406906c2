// A NIC for a residential gateway that gives online games a low-latency
// class. Game servers' UDP ports come from a parser value set the
// controller fills (ranges and masks both work); well-known voice ports
// and DNS are classed by constant entries of a table with priorities,
// and TCP bulk transfers by the destination port range. Each class has an
// indirect meter (colour-blind): game traffic over its rate falls back to
// best effort, and each class is counted.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;

enum bit<2> TrafficClass_t {
    BEST_EFFORT = 0,
    BULK        = 1,
    VOICE       = 2,
    GAME        = 3
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header l4_t { bit<16> srcPort; bit<16> dstPort; }
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; l4_t l4; }
struct metadata_t {
    bool           gamePort;
    TrafficClass_t class;
}

parser GameParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<16>>(32) game_ports;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.protocol, hdr.ipv4.fragOffset) {
            (6, 0): parse_l4;
            (17, 0): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        transition select(pkt.lookahead<l4_t>().dstPort) {
            game_ports: parse_game;
            default: parse_l4;
        }
    }
    state parse_game {
        meta.gamePort = true;
        transition parse_l4;
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition accept;
    }
}

control GameControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Meter<TrafficClass_t>(4, PNA_MeterType_t.BYTES) class_meter;
    Counter<bit<64>, TrafficClass_t>(4, PNA_CounterType_t.PACKETS_AND_BYTES) class_count;

    action classify(TrafficClass_t class) { meta.class = class; }
    table classes {
        key = {
            meta.gamePort      : exact @name("game");
            hdr.ipv4.protocol  : ternary @name("proto");
            hdr.l4.dstPort     : range @name("dport");
        }
        actions = { classify; }
        const default_action = classify(TrafficClass_t.BEST_EFFORT);
        entries = {
            priority = 50 : (true, _, _) : classify(TrafficClass_t.GAME);
            priority = 40 : (false, 17, 5060 .. 5061) : classify(TrafficClass_t.VOICE);
            priority = 30 : (false, 17, 16384 .. 32767) : classify(TrafficClass_t.VOICE);
            priority = 20 : (false, 6, 20 .. 21) : classify(TrafficClass_t.BULK);
            priority = 10 : (false, 6, 873 .. 873) : classify(TrafficClass_t.BULK);
        }
        size = 64;
    }

    // Class of service and DSCP of each class.
    action mark(ClassOfService_t cos, bit<6> dscp) {
        ostd.class_of_service = cos;
        hdr.ipv4.dscp = dscp;
    }
    table marking {
        key = { meta.class : exact @name("class"); }
        actions = { mark; }
        const default_action = mark((ClassOfService_t)0, 0);
        const entries = {
            TrafficClass_t.GAME  : mark((ClassOfService_t)6, 34);
            TrafficClass_t.VOICE : mark((ClassOfService_t)5, 46);
            TrafficClass_t.BULK  : mark((ClassOfService_t)1, 8);
        }
        size = 4;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            send_to_port((PortId_t)0);
            return;
        }
        classes.apply();
        if (meta.class != TrafficClass_t.BEST_EFFORT) {
            PNA_MeterColor_t colour = class_meter.execute(meta.class);
            if (colour == PNA_MeterColor_t.RED) {
                meta.class = TrafficClass_t.BEST_EFFORT;
            }
        }
        class_count.count(meta.class);
        marking.apply();
        send_to_port((PortId_t)0);
    }
}

control GameDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() sum;
    apply {
        sum.clear();
        sum.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                  hdr.ipv4.totalLen, hdr.ipv4.id, hdr.ipv4.flags,
                  hdr.ipv4.fragOffset, hdr.ipv4.ttl, hdr.ipv4.protocol,
                  hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = sum.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(GameParser(), GameControl(), GameDeparser()) main;
