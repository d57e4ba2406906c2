// A 6rd border relay (RFC 5969) offloaded to the PNA NIC of an ISP's BR.
// From the IPv4 access network, IPv6-in-IPv4 packets (protocol 41) sent by
// a customer edge to one of the relay's anycast addresses (a parser value
// set) are decapsulated once the inner source has passed the anti-spoofing
// check: the delegated prefix it claims must embed the outer IPv4 source,
// laid out as the 6rd domain says (6rd prefix length and the number of
// common IPv4 bits). Spoofed packets are counted per domain in a register
// and go to the discard vport. From the IPv6 core, packets to a 6rd prefix
// are wrapped in IPv4 towards the CE whose address the destination
// embeds; too big a packet goes to the CPU, which answers with Packet Too
// Big. CE-to-CE traffic is relayed straight back into the domain. The
// outer IPv4 checksum is computed in the deparser.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_IPV6     = 41;
const bit<8>  OUTER_TTL      = 64;
const bit<16> IPV4_HDR_LEN   = 20;
const bit<16> IPV6_HDR_LEN   = 40;
const PortId_t CPU_PORT      = (PortId_t) 32w0xfffffffd;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x1ff;

typedef bit<8> DomainId_t;

// How a domain embeds the CE's IPv4 address in its delegated prefixes.
enum bit<2> Layout_t {
    P32_M0 = 0,   // /32 6rd prefix, whole IPv4 address: /64 delegated
    P32_M8 = 1,   // /32 6rd prefix, 8 common bits: /56 delegated
    P24_M0 = 2    // /24 6rd prefix, whole IPv4 address: /56 delegated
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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer;
    ipv6_t     ipv6;
}

struct metadata_t {
    bool       fromDomain;    // arrived in IPv4 from a CE
    DomainId_t domain;
    Layout_t   layout;
    bit<32>    ceAddr;        // IPv4 address the IPv6 address embeds
    bit<32>    brAddr;
    bit<16>    mtu;
    bool       relay;         // the FIB sends it back into a 6rd domain
    PNA_MeterColor_t colour;  // of the CE network's rate
}

// The CE address embedded in an IPv6 address of a 6rd delegated prefix;
// `common` supplies the high octet the P32_M8 layout leaves out.
bit<32> embedded_v4(in bit<128> addr, in Layout_t layout, in bit<8> common) {
    if (layout == Layout_t.P32_M8) {
        return common ++ addr[95:72];
    } else if (layout == Layout_t.P24_M0) {
        return addr[103:72];
    }
    return addr[95:64];
}

parser RelayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(8) br_addresses;

    state start {
        meta.fromDomain = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        // Unfragmented, no options, protocol 41: the flags' MF bit and the
        // offset must both be 0.
        transition select(hdr.outer.ihl, hdr.outer.flags, hdr.outer.fragOffset,
                          hdr.outer.protocol) {
            (5, 3w0 &&& 3w1, 0, PROTO_IPV6): check_relay_addr;
            default: accept;
        }
    }
    state check_relay_addr {
        transition select(hdr.outer.dstAddr) {
            br_addresses: parse_inner;
            default: accept;
        }
    }
    state parse_inner {
        meta.fromDomain = true;
        transition parse_ipv6;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition accept;
    }
}

control RelayControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) domain_in;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) domain_out;
    DirectMeter(PNA_MeterType_t.BYTES) ce_rate;
    Register<bit<32>, DomainId_t>(256) spoofed;
    ActionProfile(256) v4_nexthops;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) ident_hash;
    bit<8> common = 0;

    action to_cpu() { send_to_port(CPU_PORT); }
    action discard() { send_to_port(DISCARD_VPORT); }

    // --- Decapsulation: which domain, and how it lays out prefixes -----
    action domain_in_of(DomainId_t domain, Layout_t layout, bit<8> common_bits) {
        meta.domain = domain;
        meta.layout = layout;
        common = common_bits;
        meta.colour = ce_rate.execute();
    }
    table domains_by_ce {
        key = {
            hdr.outer.dstAddr: exact @name("br_addr");
            hdr.outer.srcAddr: lpm   @name("ce_net");
        }
        actions = { domain_in_of; discard; }
        const default_action = discard();
        pna_direct_counter = domain_in;
        pna_direct_meter = ce_rate;
        size = 512;
    }

    // --- IPv6 FIB: core routes, and the 6rd prefixes we relay into ----
    action core_route(PortId_t port, bit<48> smac, bit<48> dmac) {
        hdr.ethernet.srcAddr = smac;
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
    }
    action into_domain(DomainId_t domain, Layout_t layout, bit<8> common_bits,
                       bit<32> br_addr, bit<16> mtu) {
        meta.relay = true;
        meta.domain = domain;
        meta.layout = layout;
        common = common_bits;
        meta.brAddr = br_addr;
        meta.mtu = mtu;
    }
    table fib6 {
        key = { hdr.ipv6.dstAddr: lpm @name("dst"); }
        actions = { core_route; into_domain; to_cpu; }
        const default_action = to_cpu();
        pna_direct_counter = domain_out;
        size = 16384;
    }

    // --- IPv4 access routes towards the CEs (nexthops shared) ----------
    action v4_nexthop(PortId_t port, bit<48> smac, bit<48> dmac) {
        hdr.ethernet.srcAddr = smac;
        hdr.ethernet.dstAddr = dmac;
        send_to_port(port);
    }
    table access_routes {
        key = { hdr.outer.dstAddr: lpm @name("ce_addr"); }
        actions = { v4_nexthop; to_cpu; }
        pna_implementation = v4_nexthops;
        size = 4096;
    }

    action encapsulate() {
        hdr.outer.setValid();
        hdr.outer.version = 4;
        hdr.outer.ihl = 5;
        hdr.outer.diffserv = hdr.ipv6.trafficClass;
        hdr.outer.totalLen = hdr.ipv6.payloadLen + IPV6_HDR_LEN + IPV4_HDR_LEN;
        hdr.outer.identification = ident_hash.get_hash(
            { hdr.ipv6.srcAddr, hdr.ipv6.dstAddr, hdr.ipv6.flowLabel });
        hdr.outer.flags = 3w2;   // DF
        hdr.outer.fragOffset = 0;
        hdr.outer.ttl = OUTER_TTL;
        hdr.outer.protocol = PROTO_IPV6;
        hdr.outer.hdrChecksum = 0;
        hdr.outer.srcAddr = meta.brAddr;
        hdr.outer.dstAddr = meta.ceAddr;
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
    }

    action decapsulate() {
        hdr.outer.setInvalid();
        hdr.ethernet.etherType = ETHERTYPE_IPV6;
    }

    apply {
        meta.relay = false;
        meta.domain = 0;
        meta.layout = Layout_t.P32_M0;
        meta.brAddr = 0;
        meta.ceAddr = 0;
        meta.mtu = 0;
        meta.colour = PNA_MeterColor_t.GREEN;
        if (!hdr.ipv6.isValid()) {
            // ARP, plain IPv4 to the relay, fragments of 6in4: the host.
            to_cpu();
            exit;
        }
        if (meta.fromDomain) {
            switch (domains_by_ce.apply().action_run) {
                discard: { exit; }
                default: { }
            }
            if (meta.colour == PNA_MeterColor_t.RED) {
                discard();
                exit;
            }
            // Anti-spoofing: the source prefix must embed the outer source.
            if (embedded_v4(hdr.ipv6.srcAddr, meta.layout, common) != hdr.outer.srcAddr) {
                spoofed.write(meta.domain, spoofed.read(meta.domain) + 1);
                discard();
                exit;
            }
            decapsulate();
        }
        if (hdr.ipv6.hopLimit <= 1) {
            to_cpu();   // Time Exceeded comes from the host stack
            exit;
        }
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
        fib6.apply();
        if (!meta.relay) {
            exit;
        }
        // Into a 6rd domain: the CE is the one the destination embeds.
        meta.ceAddr = embedded_v4(hdr.ipv6.dstAddr, meta.layout, common);
        if (hdr.ipv6.payloadLen + IPV6_HDR_LEN + IPV4_HDR_LEN > meta.mtu) {
            to_cpu();
            exit;
        }
        encapsulate();
        if (!access_routes.apply().hit) {
            to_cpu();
        }
    }
}

control RelayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() outer_csum;

    apply {
        // The outer header is only emitted when valid; recomputing the sum
        // of one we did not touch gives back the same checksum.
        outer_csum.clear();
        outer_csum.add({ hdr.outer.version, hdr.outer.ihl, hdr.outer.diffserv,
                         hdr.outer.totalLen, hdr.outer.identification,
                         hdr.outer.flags, hdr.outer.fragOffset,
                         hdr.outer.ttl, hdr.outer.protocol,
                         hdr.outer.srcAddr, hdr.outer.dstAddr });
        hdr.outer.hdrChecksum = outer_csum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(RelayParser(), RelayControl(), RelayDeparser()) main;
