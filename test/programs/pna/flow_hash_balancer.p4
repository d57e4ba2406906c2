// A NIC that spreads the flows of a virtual service over its backends. The
// service table picks a group of backends through an action selector that
// hashes the low bits of the flow's addresses and its ports; a second table
// maps the frame's DSCP class, read from the upper bits of the TOS byte, to a
// queue mark. Each flow also gets a bucket number in a fixed range, which a
// third table can override the mark for; the tables keep control-plane names
// of their own, and the class table counts its hits.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t EXCEPTION_VPORT = (PortId_t) 32w0xfff2;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    @name("dscp_ecn") bit<8> tos;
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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct meta_t {
    bit<16> bucket;
    bit<8>  queue_mark;
    bool    balanced;
}

parser BalancerParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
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
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_ports;
            PROTO_UDP: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control BalancerControl(inout headers_t hdr, inout meta_t meta,
                        in pna_main_input_metadata_t istd,
                        inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) bucket_hash;
    DirectCounter<bit<32>>(PNA_CounterType_t.PACKETS_AND_BYTES) class_hits;

    action to_backend(PortId_t port, bit<48> backend_mac) {
        hdr.eth.dstAddr = backend_mac;
        send_to_port(port);
        meta.balanced = true;
    }
    action to_exception() {
        send_to_port(EXCEPTION_VPORT);
    }
    action mark(bit<8> queue_mark) {
        meta.queue_mark = queue_mark;
    }

    @name("service_groups")
    table services {
        key = {
            hdr.ipv4.dstAddr       : exact;
            hdr.ports.dstPort      : exact;
            hdr.ipv4.srcAddr[7:0]  : selector;
            hdr.ipv4.dstAddr[7:0]  : selector;
            hdr.ports.srcPort      : selector;
        }
        actions = { to_backend; to_exception; }
        @name("backend_selector")
        pna_implementation = ActionSelector(PNA_HashAlgorithm_t.CRC32, 1024, 16);
        size = 512;
    }

    @name("dscp_classes")
    table classes {
        key = { hdr.ipv4.tos[7:2] : exact; }
        actions = { mark; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = class_hits;
        size = 64;
    }

    @name("bucket_overrides")
    table buckets {
        key = { meta.bucket : exact; }
        actions = { mark; NoAction; }
        const default_action = NoAction();
        size = 64;
    }

    apply {
        meta.balanced = false;
        meta.queue_mark = 0;
        if (hdr.ipv4.isValid() && hdr.ports.isValid()) {
            // Buckets 16 to 63: the first 16 are kept for the frames the
            // service table does not balance.
            meta.bucket = bucket_hash.get_hash(16w16,
                                               { hdr.ipv4.srcAddr, hdr.ports.srcPort },
                                               16w48);
            services.apply();
            classes.apply();
            if (!meta.balanced) {
                meta.bucket = (bit<16>) hdr.ipv4.protocol[3:0];
            }
            buckets.apply();
        }
    }
}

control BalancerDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(BalancerParser(), BalancerControl(), BalancerDeparser()) main;
