// A hash-based load balancer on the PNA NIC: packets to a virtual address
// pick one of the members of its pool by a CRC32 hash of the five-tuple, then
// leave with the member's address; a direct counter counts each pool's hits.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;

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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct metadata_t {
    bit<16> poolBase;
    bit<16> poolSize;
    bit<16> member;
}

parser LbParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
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

control LbControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) flow_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS) vip_hits;

    action drop() {
        drop_packet();
    }
    action set_pool(bit<16> base, bit<16> count) {
        meta.poolBase = base;
        meta.poolSize = count;
        vip_hits.count();
    }
    action no_pool() {
        meta.poolSize = 0;
        vip_hits.count();
    }
    table vips {
        key = {
            hdr.ipv4.dstAddr  : exact;
            hdr.ipv4.protocol : exact;
            hdr.ports.dstPort : exact;
        }
        actions = { set_pool; no_pool; }
        const default_action = no_pool();
        pna_direct_counter = vip_hits;
        size = 1024;
    }
    action set_member(bit<32> addr, bit<48> dmac, PortId_t port) {
        hdr.ipv4.dstAddr = addr;
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
    }
    table members {
        key = { meta.member : exact; }
        actions = { set_member; drop; }
        const default_action = drop();
        size = 16384;
    }
    apply {
        if (!hdr.ports.isValid()) {
            drop();
            return;
        }
        vips.apply();
        if (meta.poolSize == 0) {
            return;
        }
        meta.member = flow_hash.get_hash(meta.poolBase,
                                         { hdr.ipv4.srcAddr, hdr.ipv4.dstAddr,
                                           hdr.ipv4.protocol, hdr.ports.srcPort,
                                           hdr.ports.dstPort },
                                         meta.poolSize);
        members.apply();
    }
}

control LbDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(LbParser(), LbControl(), LbDeparser()) main;
