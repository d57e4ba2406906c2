// Terminates IP-in-IP tunnels (IPv4 or IPv6 inside IPv4, protocols 4 and
// 41). The outer and the inner network headers are each a header union of
// IPv4 and IPv6. A packet to one of the tunnel endpoints the decap table
// lists loses its outer header: the inner union is copied whole over the
// outer one, which keeps whichever member it holds, the inner union is
// made invalid, and the Ethernet type follows the new network header. The
// TTL or hop limit of the inner header is decremented on the way out, and
// a packet whose inner header would expire is sent to the control port
// instead. Each tunnel endpoint counts its packets and bytes.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_IPIP = 4;
const bit<8>  PROTO_IPV6 = 41;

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

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t ethernet;
    ip_t       outer;
    ip_t       inner;
}

struct metadata_t {
    bool     decapsulate;
    PortId_t controlPort;
}

parser DecapParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: outer_v4;
            ETHERTYPE_IPV6: outer_v6;
            default: accept;
        }
    }
    state outer_v4 {
        pkt.extract(hdr.outer.v4);
        transition select(hdr.outer.v4.ihl, hdr.outer.v4.protocol) {
            (5, PROTO_IPIP): inner_v4;
            (5, PROTO_IPV6): inner_v6;
            default: accept;
        }
    }
    state outer_v6 {
        pkt.extract(hdr.outer.v6);
        transition accept;
    }
    state inner_v4 {
        pkt.extract(hdr.inner.v4);
        transition accept;
    }
    state inner_v6 {
        pkt.extract(hdr.inner.v6);
        transition accept;
    }
}

control DecapControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) endpointTraffic;

    action terminate(PortId_t control_port) {
        meta.decapsulate = true;
        meta.controlPort = control_port;
        endpointTraffic.count();
    }

    action pass() {
        meta.decapsulate = false;
        endpointTraffic.count();
    }

    table endpoints {
        key = { hdr.outer.v4.dstAddr : exact; }
        actions = { terminate; pass; }
        default_action = pass();
        pna_direct_counter = endpointTraffic;
        size = 256;
    }

    apply {
        if (!hdr.inner.isValid()) {
            return;
        }
        endpoints.apply();
        if (!meta.decapsulate) {
            return;
        }
        hdr.outer = hdr.inner;
        hdr.inner.v4.setInvalid();
        hdr.inner.v6.setInvalid();
        if (hdr.outer.v4.isValid()) {
            hdr.ethernet.etherType = ETHERTYPE_IPV4;
            if (hdr.outer.v4.ttl <= 1) {
                send_to_port(meta.controlPort);
            } else {
                hdr.outer.v4.ttl = hdr.outer.v4.ttl - 1;
            }
        } else {
            hdr.ethernet.etherType = ETHERTYPE_IPV6;
            if (hdr.outer.v6.hopLimit <= 1) {
                send_to_port(meta.controlPort);
            } else {
                hdr.outer.v6.hopLimit = hdr.outer.v6.hopLimit - 1;
            }
        }
    }
}

control DecapDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipChecksum;
    apply {
        // The checksum of whichever IPv4 header goes out first; an invalid
        // header is not emitted.
        ipChecksum.clear();
        hdr.outer.v4.hdrChecksum = 0;
        ipChecksum.add({hdr.outer.v4.version, hdr.outer.v4.ihl, hdr.outer.v4.tos,
                        hdr.outer.v4.totalLen, hdr.outer.v4.identification,
                        hdr.outer.v4.flags, hdr.outer.v4.fragOffset, hdr.outer.v4.ttl,
                        hdr.outer.v4.protocol, hdr.outer.v4.srcAddr, hdr.outer.v4.dstAddr});
        hdr.outer.v4.hdrChecksum = ipChecksum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(DecapParser(), DecapControl(), DecapDeparser()) main;
