// A stateless IPv4/IPv6 translator on the PNA NIC. IPv6 packets to the
// translation prefix (a value set the controller fills) become IPv4
// packets, and IPv4 packets to the pool become IPv6 packets whose addresses
// embed the IPv4 ones. The parsed IP header sits in a header union; the
// translated header is built field by field from slices and concatenations
// of the old one, with saturating length and hop arithmetic, a signed hop
// bias per route, and the IPv4 header checksum computed from scratch.
// Packets with IPv4 options or fragments are left untranslated.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ICMP   = 1;
const bit<8>  PROTO_ICMP6  = 58;
const bit<8>  PROTO_FRAG6  = 44;
const bit<16> IPV4_BYTES = 20;
// Don't fragment, no offset.
const bit<16> FLAGS_DF = 16w0b010 << 13;

error {
    BadVersion,
    BadHeaderLength,
    FragmentedV6
}

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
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
    ip_t       ip;
    // The translated header, emitted in place of the parsed one.
    ipv4_t     out4;
    ipv6_t     out6;
}

struct addr_pair_t {
    bit<32> src;
    bit<32> dst;
}

struct metadata_t {
    addr_pair_t v4;
    bit<16>     optionBytes;
    bool        toV4;
    bool        toV6;
}

parser XlatParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    // The /96 prefixes that stand for the IPv4 internet.
    value_set<bit<96>>(4) xlat_prefixes;

    state start {
        meta.v4 = { src = 0, dst = 0 };
        meta.optionBytes = 0;
        meta.toV4 = false;
        meta.toV6 = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: check_v4;
            ETHERTYPE_IPV6: parse_v6;
            default: accept;
        }
    }
    state check_v4 {
        // Version and header length, before the header is taken.
        bit<8> first = pkt.lookahead<bit<8>>();
        verify(first[7:4] == 4, error.BadVersion);
        verify(first[3:0] >= 5, error.BadHeaderLength);
        pkt.extract(hdr.ip.v4);
        meta.optionBytes = ((bit<16>)(hdr.ip.v4.ihl - 5)) << 2;
        // Options cannot be translated: such packets go on as they are.
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.flags[0:0] ++ hdr.ip.v4.fragOffset) {
            (5, 0): v4_done;
            default: accept;
        }
    }
    state v4_done {
        meta.toV6 = true;
        transition accept;
    }
    state parse_v6 {
        pkt.extract(hdr.ip.v6);
        verify(hdr.ip.v6.version == 6, error.BadVersion);
        verify(hdr.ip.v6.nextHdr != PROTO_FRAG6, error.FragmentedV6);
        transition select(hdr.ip.v6.dstAddr[127:32]) {
            xlat_prefixes: mark_v4;
            default: accept;
        }
    }
    state mark_v4 {
        meta.toV4 = true;
        meta.v4 = { src = hdr.ip.v6.srcAddr[31:0], dst = hdr.ip.v6.dstAddr[31:0] };
        transition accept;
    }
}

// The header checksum of h, over its ten words with the checksum as zero:
// the words are summed in 32 bits and the carries folded back twice.
bit<16> ipv4_checksum(in ipv4_t h) {
    bit<32> acc = (bit<32>)(h.version ++ h.ihl ++ h.dscp ++ h.ecn) +
                  (bit<32>)h.totalLen + (bit<32>)h.identification +
                  (bit<32>)(h.flags ++ h.fragOffset) + (bit<32>)(h.ttl ++ h.protocol) +
                  (bit<32>)h.srcAddr[31:16] + (bit<32>)h.srcAddr[15:0] +
                  (bit<32>)h.dstAddr[31:16] + (bit<32>)h.dstAddr[15:0];
    acc = (bit<32>)acc[15:0] + (bit<32>)acc[31:16];
    acc = (bit<32>)acc[15:0] + (bit<32>)acc[31:16];
    return ~acc[15:0];
}

// A hop count moved by a signed bias, kept within 1..255.
bit<8> biased_hops(in bit<8> hops, in int<8> bias) {
    int<16> h = (int<16>)(bit<16>)hops + (int<16>)bias;
    return h < 1 ? 8w1 : (h > 255 ? 8w255 : (bit<8>)(bit<16>)h);
}

control XlatControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    // IPv6 to IPv4: the addresses are the low words of the IPv6 ones,
    // unless the pool maps the source to one of ours.
    @name("v6_to_v4")
    action to_v4(bit<32> poolSrc, bit<1> usePool, int<8> hopBias) {
        ipv6_t v6 = hdr.ip.v6;
        hdr.out4.setValid();
        hdr.out4.version = 4;
        hdr.out4.ihl = 5;
        hdr.out4.dscp = v6.trafficClass[7:2];
        hdr.out4.ecn = v6.trafficClass[1:0];
        hdr.out4.totalLen = v6.payloadLen |+| IPV4_BYTES;
        hdr.out4.identification = v6.flowLabel[15:0];
        hdr.out4.flags = FLAGS_DF[15:13];
        hdr.out4.fragOffset = FLAGS_DF[12:0];
        hdr.out4.ttl = biased_hops(v6.hopLimit |-| 1, hopBias);
        hdr.out4.protocol = v6.nextHdr == PROTO_ICMP6 ? PROTO_ICMP : v6.nextHdr;
        hdr.out4.hdrChecksum = 0;
        hdr.out4.srcAddr = usePool == 1 ? poolSrc : meta.v4.src;
        hdr.out4.dstAddr = meta.v4.dst;
        hdr.out4.hdrChecksum = ipv4_checksum(hdr.out4);
        hdr.ip.v6.setInvalid();
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
    }
    // IPv4 to IPv6: both addresses are embedded under the prefixes.
    @name("v4_to_v6")
    action to_v6(bit<96> srcPrefix, bit<96> dstPrefix, int<8> hopBias) {
        hdr.out6.setValid();
        hdr.out6 = {
            version = 6,
            trafficClass = hdr.ip.v4.dscp ++ hdr.ip.v4.ecn,
            flowLabel = 0,
            payloadLen = hdr.ip.v4.totalLen |-| IPV4_BYTES |-| meta.optionBytes,
            nextHdr = hdr.ip.v4.protocol == PROTO_ICMP ? PROTO_ICMP6 : hdr.ip.v4.protocol,
            hopLimit = biased_hops(hdr.ip.v4.ttl |-| 1, hopBias),
            srcAddr = srcPrefix ++ hdr.ip.v4.srcAddr,
            dstAddr = dstPrefix ++ hdr.ip.v4.dstAddr
        };
        hdr.ip.v4.setInvalid();
        hdr.ethernet.etherType = ETHERTYPE_IPV6;
    }
    action pass_through() {
    }
    table v6_routes {
        key = {
            meta.v4.dst : lpm @name("dst");
        }
        actions = { to_v4; pass_through; }
        const default_action = pass_through();
        size = 1024;
    }
    table v4_pool {
        key = {
            hdr.ip.v4.dstAddr : lpm @name("dst");
            hdr.ip.v4.protocol : ternary @name("proto");
        }
        actions = { to_v6; pass_through; }
        const default_action = pass_through();
        size = 1024;
    }

    action next_hop(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.ethernet.dstAddr = dmac;
        hdr.ethernet.srcAddr = smac;
        send_to_port(port);
    }
    action to_host() {
        send_to_port((PortId_t)32w0);
    }
    table egress_by_type {
        key = { hdr.ethernet.etherType : exact @name("ether_type"); }
        actions = { next_hop; to_host; }
        const default_action = to_host();
        size = 4;
    }

    apply {
        if (istd.parser_error != error.NoError) {
            to_host();
            exit;
        }
        if (meta.toV4) {
            switch (v6_routes.apply().action_run) {
                to_v4: {
                    egress_by_type.apply();
                }
                pass_through:
                default: {
                    to_host();
                }
            }
        } else if (meta.toV6) {
            switch (v4_pool.apply().action_run) {
                to_v6: {
                    egress_by_type.apply();
                }
            }
        }
    }
}

control XlatDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.out4);
        pkt.emit(hdr.out6);
        pkt.emit(hdr.ip);
    }
}

PNA_NIC(XlatParser(), XlatControl(), XlatDeparser()) main;
