// A Geneve tunnel endpoint on the PNA NIC: packets to the tunnel port are
// parsed through the outer Ethernet, IPv4, UDP and Geneve headers, the
// Geneve options are skipped by their length, and the inner frame is
// delivered to the tenant's port that the VNI names, with the outer headers
// removed. A small ACL with ordered constant rules filters inner traffic;
// an inner TTL not below the outer one (a signed difference) is lowered to
// the outer one less one, and the inner checksum recomputed.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_TEB = 0x6558;
const bit<8>  PROTO_UDP = 17;
const bit<16> GENEVE_PORT = 6081;

error {
    GeneveVersion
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

header geneve_t {
    bit<2>  version;
    bit<6>  optLen;
    bit<1>  oam;
    bit<1>  critical;
    bit<6>  reserved;
    bit<16> protocol;
    bit<24> vni;
    bit<8>  reserved2;
}

struct headers_t {
    ethernet_t outer_ethernet;
    ipv4_t     outer_ipv4;
    udp_t      outer_udp;
    geneve_t   geneve;
    ethernet_t ethernet;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<16> tenant;
    bit<8>  outer_ttl;
}

parser GeneveParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.outer_ethernet);
        transition select(hdr.outer_ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer_ipv4;
            default: accept;
        }
    }
    state parse_outer_ipv4 {
        pkt.extract(hdr.outer_ipv4);
        transition select(hdr.outer_ipv4.protocol, hdr.outer_ipv4.ihl) {
            (PROTO_UDP, 4w5): parse_outer_udp;
            default: accept;
        }
    }
    state parse_outer_udp {
        pkt.extract(hdr.outer_udp);
        transition select(hdr.outer_udp.dstPort) {
            GENEVE_PORT: parse_geneve;
            default: accept;
        }
    }
    state parse_geneve {
        pkt.extract(hdr.geneve);
        verify(hdr.geneve.version == 0, error.GeneveVersion);
        // Options are counted in 4-byte words.
        pkt.advance((bit<32>) hdr.geneve.optLen * 32);
        transition select(hdr.geneve.protocol) {
            ETHERTYPE_TEB: parse_inner_ethernet;
            default: accept;
        }
    }
    state parse_inner_ethernet {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_inner_ipv4;
            default: accept;
        }
    }
    state parse_inner_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control GeneveControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    action deliver(bit<16> tenant, PortId_t port) {
        meta.tenant = tenant;
        send_to_port(port);
        hdr.outer_ethernet.setInvalid();
        hdr.outer_ipv4.setInvalid();
        hdr.outer_udp.setInvalid();
        hdr.geneve.setInvalid();
    }
    action unknown_vni() {
        meta.tenant = 0;
    }
    table vnis {
        key = { hdr.geneve.vni : exact @name("vni"); }
        actions = { deliver; unknown_vni; }
        const default_action = unknown_vni();
        size = 4096;
    }

    action permit() {
    }
    action deny() {
        drop_packet();
    }
    // Tenant 1's management subnet is closed to everyone but its own
    // jump host. The controller may add rules between these by priority.
    table inner_acl {
        key = {
            meta.tenant      : exact;
            hdr.ipv4.srcAddr : ternary;
            hdr.ipv4.dstAddr : ternary;
        }
        actions = { permit; deny; }
        const default_action = permit();
        entries = {
            priority = 30: (16w1, 32w0x0a000005 &&& 32w0xffffffff, 32w0x0a010000 &&& 32w0xffff0000) : permit();
            priority = 20: (16w1, _, 32w0x0a010000 &&& 32w0xffff0000) : deny();
            priority = 10: (16w2, 32w0xc0a80000 &&& 32w0xffff0000, _) : deny();
        }
        size = 64;
    }

    apply {
        if (!hdr.geneve.isValid() || istd.parser_error != error.NoError) {
            return;
        }
        // Read before delivery removes the outer headers.
        meta.outer_ttl = hdr.outer_ipv4.ttl;
        vnis.apply();
        if (meta.tenant == 0) {
            return;
        }
        if (hdr.ipv4.isValid()) {
            inner_acl.apply();
            int<16> ttl_gain = (int<16>) (bit<16>) hdr.ipv4.ttl -
                               (int<16>) (bit<16>) meta.outer_ttl;
            // The tunnel counts as one hop: the inner TTL may not come
            // out above the outer one.
            if (ttl_gain >= 0) {
                hdr.ipv4.ttl = meta.outer_ttl - 1;
            }
        }
    }
}

control GeneveDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // Recomputed for every packet (the deparser runs no conditions),
        // written out only with a valid inner IPv4 header.
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv,
                 hdr.ipv4.totalLen, hdr.ipv4.identification,
                 hdr.ipv4.flags, hdr.ipv4.fragOffset,
                 hdr.ipv4.ttl, hdr.ipv4.protocol,
                 hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.outer_ethernet);
        pkt.emit(hdr.outer_ipv4);
        pkt.emit(hdr.outer_udp);
        pkt.emit(hdr.geneve);
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(GeneveParser(), GeneveControl(), GeneveDeparser()) main;
