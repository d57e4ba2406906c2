// A steering offload in front of a Kafka cluster. Clients connect to one
// virtual address; the NIC reads the request header at the start of each
// TCP segment to the broker port (9092) and spreads Produce and Fetch
// connections over the brokers of a group with an action selector hashed
// on the connection, rewriting the destination address and MAC. Metadata
// and ApiVersions requests, and requests with an API key above the range
// the cluster knows, go to the bootstrap host instead. The TCP checksum is
// updated incrementally: the parser takes the old address out of it, the
// deparser puts the new one in; the IPv4 header checksum is recomputed.
#include <core.p4>
#include <pna.p4>

const bit<16> KAFKA_PORT = 9092;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> id; bit<3> flags; bit<13> fragOffset; bit<8> ttl; bit<8> protocol;
    bit<16> hdrChecksum; bit<32> src; bit<32> dst;
}
header tcp_t {
    bit<16> srcPort; bit<16> dstPort; bit<32> seq; bit<32> ack;
    bit<4> dataOffset; bit<4> res; bit<8> flags; bit<16> window;
    bit<16> checksum; bit<16> urgent;
}
header kafka_req_t { bit<32> length; bit<16> apiKey; bit<16> apiVersion; bit<32> correlationId; }
struct headers_t { ethernet_t ethernet; ipv4_t ipv4; tcp_t tcp; kafka_req_t kafka; }

struct metadata_t { bit<16> tcp_partial; bool rewritten; }

parser KafkaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() tcp_ck;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            0x0800: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 6): parse_tcp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        tcp_ck.subtract({ hdr.tcp.checksum, hdr.ipv4.dst });
        meta.tcp_partial = tcp_ck.get_state();
        transition select(hdr.tcp.dataOffset, hdr.tcp.dstPort) {
            (5, KAFKA_PORT): parse_kafka;
            default: accept;
        }
    }
    state parse_kafka {
        pkt.extract(hdr.kafka);
        transition accept;
    }
}

control KafkaControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16) brokers;
    Counter<bit<64>, bit<16>>(64, PNA_CounterType_t.PACKETS_AND_BYTES) by_api;

    action to_broker(bit<32> addr, bit<48> mac, PortId_t port) {
        hdr.ipv4.dst = addr;
        hdr.ethernet.dst = mac;
        meta.rewritten = true;
        send_to_port(port);
    }
    table broker_groups {
        key = {
            hdr.ipv4.dst     : exact @name("vip");
            hdr.ipv4.src     : selector;
            hdr.tcp.srcPort  : selector;
        }
        actions = { to_broker; }
        pna_implementation = brokers;
        size = 64;
    }

    action bootstrap(PortId_t port) { send_to_port(port); }
    action data_path() { }
    table api_class {
        key = { hdr.kafka.apiKey : range @name("api_key"); }
        actions = { bootstrap; data_path; }
        const entries = {
            0 .. 1: data_path();        // Produce, Fetch
            2 .. 2: data_path();        // ListOffsets
            8 .. 9: data_path();        // OffsetCommit, OffsetFetch
        }
        const default_action = bootstrap(0);
    }

    apply {
        if (!hdr.tcp.isValid() || hdr.tcp.dstPort != KAFKA_PORT) {
            send_to_port((PortId_t)0);
            return;
        }
        if (hdr.kafka.isValid()) {
            by_api.count(hdr.kafka.apiKey & 63);
            switch (api_class.apply().action_run) {
                bootstrap: { return; }
            }
        }
        broker_groups.apply();
    }
}

control KafkaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_ck;
    InternetChecksum() tcp_ck;
    apply {
        ip_ck.clear();
        ip_ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                    hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                    hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = ip_ck.get();
        tcp_ck.set_state(meta.tcp_partial);
        tcp_ck.add({ hdr.ipv4.dst });
        hdr.tcp.checksum = tcp_ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(KafkaParser(), KafkaControl(), KafkaDeparser()) main;
