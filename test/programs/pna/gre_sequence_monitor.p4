// A GRE tunnel receiver on the PNA NIC that checks the sequence numbers
// of its tunnels (the optional sequence word, with the optional checksum
// and key words before it). Each tunnel, known by its outer addresses and
// key, keeps the sequence number it expects next. A packet ahead of it
// counts the numbers it skipped as lost; one behind it, a reordered or
// duplicated packet, is dropped, as a receiver that delivers in order
// does; the comparison is serial arithmetic on the 32-bit numbers (a
// signed difference), so that wrapping is no jump. Tunnels whose packets
// carry no sequence word are delivered as they come. The outer headers are
// removed and the inner IPv4 packet goes to the tunnel's vport in a new
// Ethernet header. Losses and reorders are kept in registers for the
// controller to read.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_GRE = 47;
const PortId_t HOST_VPORT = (PortId_t)32w0x100;

typedef bit<10> TunnelIdx_t;
const bit<32> TUNNELS = 1024;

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

header gre_t {
    bit<1>  checksumPresent;
    bit<1>  routingPresent;
    bit<1>  keyPresent;
    bit<1>  seqPresent;
    bit<9>  reserved0;
    bit<3>  version;
    bit<16> protocol;
}

header gre_checksum_t {
    bit<16> checksum;
    bit<16> reserved1;
}

header gre_key_t {
    bit<32> key;
}

header gre_seq_t {
    bit<32> seq;
}

struct headers_t {
    ethernet_t     outerEth;
    ipv4_t         outerIp;
    gre_t          gre;
    gre_checksum_t greChecksum;
    gre_key_t      greKey;
    gre_seq_t      greSeq;
    ipv4_t         innerIp;
}

struct metadata_t {
    TunnelIdx_t tunnel;
    bit<32>     key;
}

parser GreParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.outerEth);
        transition select(hdr.outerEth.etherType) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outerIp);
        transition select(hdr.outerIp.ihl, hdr.outerIp.fragOffset, hdr.outerIp.protocol) {
            (5, 0, PROTO_GRE): parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        // Version 0 without source routing only.
        transition select(hdr.gre.version, hdr.gre.routingPresent, hdr.gre.checksumPresent) {
            (0, 0, 1): parse_checksum;
            (0, 0, 0): parse_key;
            default: accept;
        }
    }
    state parse_checksum {
        pkt.extract(hdr.greChecksum);
        transition parse_key;
    }
    state parse_key {
        transition select(hdr.gre.keyPresent) {
            1: extract_key;
            default: parse_seq;
        }
    }
    state extract_key {
        pkt.extract(hdr.greKey);
        meta.key = hdr.greKey.key;
        transition parse_seq;
    }
    state parse_seq {
        transition select(hdr.gre.seqPresent) {
            1: extract_seq;
            default: parse_payload;
        }
    }
    state extract_seq {
        pkt.extract(hdr.greSeq);
        transition parse_payload;
    }
    state parse_payload {
        transition select(hdr.gre.protocol) {
            ETHERTYPE_IPV4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.innerIp);
        transition accept;
    }
}

control GreControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    @name("expected_seq") Register<bit<32>, TunnelIdx_t>(TUNNELS) expectedSeq;
    // 1 once the tunnel's first sequence number has been seen.
    @name("seq_started") Register<bit<1>, TunnelIdx_t>(TUNNELS) seqStarted;
    @name("lost_packets") Register<bit<32>, TunnelIdx_t>(TUNNELS) lostPackets;
    @name("reordered_packets") Register<bit<32>, TunnelIdx_t>(TUNNELS) reorderedPackets;

    action tunnel(TunnelIdx_t idx, PortId_t vport, bit<48> innerDst, bit<48> innerSrc) {
        meta.tunnel = idx;
        send_to_port(vport);
        hdr.outerEth.dstAddr = innerDst;
        hdr.outerEth.srcAddr = innerSrc;
    }
    action unknown_tunnel() {
        drop_packet();
    }
    @name("tunnels") table tunnels {
        key = {
            hdr.outerIp.srcAddr : exact @name("remote");
            hdr.outerIp.dstAddr : exact @name("local");
            meta.key            : exact @name("key");
        }
        actions = { tunnel; unknown_tunnel; }
        const default_action = unknown_tunnel();
        size = TUNNELS;
    }

    apply {
        if (!hdr.gre.isValid()) {
            send_to_port(HOST_VPORT);
            exit;
        }
        if (!hdr.innerIp.isValid()) {
            // Another version, source routing, or no IPv4 inside.
            drop_packet();
            exit;
        }
        if (!tunnels.apply().hit) {
            exit;
        }
        if (hdr.greSeq.isValid()) {
            bit<32> seq = hdr.greSeq.seq;
            bit<32> expected = expectedSeq.read(meta.tunnel);
            int<32> ahead = (int<32>)(seq - expected);
            if (seqStarted.read(meta.tunnel) == 0) {
                seqStarted.write(meta.tunnel, 1);
                expectedSeq.write(meta.tunnel, seq + 1);
            } else if (ahead < 0) {
                reorderedPackets.write(meta.tunnel, reorderedPackets.read(meta.tunnel) + 1);
                drop_packet();
                exit;
            } else {
                if (ahead > 0) {
                    lostPackets.write(meta.tunnel, lostPackets.read(meta.tunnel) + (bit<32>)ahead);
                }
                expectedSeq.write(meta.tunnel, seq + 1);
            }
        }
        hdr.outerIp.setInvalid();
        hdr.gre.setInvalid();
        hdr.greChecksum.setInvalid();
        hdr.greKey.setInvalid();
        hdr.greSeq.setInvalid();
    }
}

control GreDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr);
    }
}

PNA_NIC(GreParser(), GreControl(), GreDeparser()) main;
