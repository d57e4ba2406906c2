// A stateless NAT64 translator (SIIT, RFC 6145 / RFC 6052) on the PNA NIC.
// IPv6 packets whose destination lies in a configured /96 translation
// prefix leave as IPv4: the destination is the address embedded in the low
// 32 bits, the source comes from an explicit address mapping or is itself
// embedded in a /96. IPv4 packets to a mapped range go the other way: both
// addresses are embedded into /96 prefixes. Traffic class and TTL are
// carried over; the deparser recomputes the IPv4 header checksum and
// adjusts the TCP, UDP and ICMP checksums incrementally. ICMP echo is
// translated by a constant table; ICMP errors, fragments, IPv4 options,
// expiring packets and anything not mapped go to the slow path on a host
// vport. Every translation prefix has its own meter.
#include <core.p4>
#include <pna.p4>

typedef bit<48>  MacAddr_t;
typedef bit<32>  Ipv4Addr_t;
typedef bit<128> Ipv6Addr_t;
typedef bit<96>  Nat64Prefix_t;
typedef bit<8>   PrefixId_t;

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> IPV4_HDR_BYTES = 20;
// Above this IPv6 payload the IPv4 packet gets DF (RFC 7915, 5.1).
const bit<16> DF_THRESHOLD = 1240;
const PortId_t SLOW_PATH_VPORT = (PortId_t) 32w0xfff0;
const bit<32> NUM_PREFIXES = 256;

enum bit<8> IpProto_t {
    ICMP   = 1,
    TCP    = 6,
    UDP    = 17,
    FRAG6  = 44,
    ICMPV6 = 58
}

enum bit<8> Direction_t {
    NONE  = 0,
    TO_V4 = 4,
    TO_V6 = 6
}

// Why a packet went to the slow path; the agent reads it from the
// source MAC address's low byte.
enum bit<8> PuntReason_t {
    PARSE_ERROR  = 1,
    NOT_L4       = 2,
    EXPIRED      = 3,
    NO_MAPPING   = 4,
    ICMP_OTHER   = 5,
    NO_CHECKSUM  = 6,
    NO_ROUTE     = 7
}

error {
    BadIpVersion,
    BadIpv4Checksum
}

header ethernet_t {
    MacAddr_t dstAddr;
    MacAddr_t srcAddr;
    bit<16>   etherType;
}

header ipv4_t {
    bit<4>     version;
    bit<4>     ihl;
    bit<8>     tos;
    bit<16>    totalLen;
    bit<16>    identification;
    bit<3>     flags;
    bit<13>    fragOffset;
    bit<8>     ttl;
    IpProto_t  protocol;
    bit<16>    hdrChecksum;
    Ipv4Addr_t srcAddr;
    Ipv4Addr_t dstAddr;
}

header ipv6_t {
    bit<4>     version;
    bit<8>     trafficClass;
    bit<20>    flowLabel;
    bit<16>    payloadLen;
    IpProto_t  nextHdr;
    bit<8>     hopLimit;
    Ipv6Addr_t srcAddr;
    Ipv6Addr_t dstAddr;
}

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

header tcp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<32> seqNo;
    bit<32> ackNo;
    bit<4>  dataOffset;
    bit<4>  res;
    bit<8>  flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgentPtr;
}

header udp_t {
    bit<16> srcPort;
    bit<16> dstPort;
    bit<16> length;
    bit<16> checksum;
}

// ICMP and ICMPv6 share this layout; for echo the rest is id and sequence.
header icmp_t {
    bit<8>  type;
    bit<8>  code;
    bit<16> checksum;
    bit<32> rest;
}

struct headers_t {
    ethernet_t eth;
    ip_t       ip;
    tcp_t      tcp;
    udp_t      udp;
    icmp_t     icmp;
}

struct icmp_map_t {
    bit<8> type;
    bit<8> code;
}

// The words a translation takes out of the transport checksum and those it
// puts in; all zero leaves the checksum as it is. Narrow addresses are
// zero-extended, which leaves a one's-complement sum unchanged.
struct ck_words_t {
    Ipv6Addr_t src;
    Ipv6Addr_t dst;
    bit<16>    len;
    bit<16>    proto;
    bit<8>     type;
    bit<8>     code;
}

struct meta_t {
    Direction_t   dir;
    PrefixId_t    prefixId;
    // The addresses of the translated header, known before it is built.
    Ipv4Addr_t    src4;
    Ipv4Addr_t    dst4;
    Nat64Prefix_t srcPrefix;
    Nat64Prefix_t dstPrefix;
    icmp_map_t    icmp;
    bool          punt;
    PuntReason_t  reason;
    bit<16>       l4Checksum;
    ck_words_t    ckOut;
    ck_words_t    ckIn;
}

parser Nat64Parser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() v4ck;

    state start {
        pkt.extract(hdr.eth);
        // The version nibble must agree with the EtherType.
        transition select(hdr.eth.etherType, pkt.lookahead<bit<4>>()) {
            (ETHERTYPE_IPV4, 4): parse_ipv4;
            (ETHERTYPE_IPV6, 6): parse_ipv6;
            (ETHERTYPE_IPV4, _): bad_version;
            (ETHERTYPE_IPV6, _): bad_version;
            default: accept;
        }
    }
    state bad_version {
        verify(false, error.BadIpVersion);
        transition accept;
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        v4ck.clear();
        v4ck.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.tos, hdr.ip.v4.totalLen,
                   hdr.ip.v4.identification, hdr.ip.v4.flags, hdr.ip.v4.fragOffset,
                   hdr.ip.v4.ttl, hdr.ip.v4.protocol, hdr.ip.v4.hdrChecksum,
                   hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        verify(v4ck.get() == 0, error.BadIpv4Checksum);
        // Only a first and last fragment without options has a transport
        // header we translate; the DF and reserved bits do not matter.
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.flags ++ hdr.ip.v4.fragOffset) {
            (5, 16w0 &&& 16w0x3fff): parse_l4_v4;
            (6 .. 15, _): accept;
            default: accept;
        }
    }
    state parse_l4_v4 {
        transition select(hdr.ip.v4.protocol) {
            IpProto_t.TCP: parse_tcp;
            IpProto_t.UDP: parse_udp;
            IpProto_t.ICMP: parse_icmp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition select(hdr.ip.v6.nextHdr) {
            IpProto_t.TCP: parse_tcp;
            IpProto_t.UDP: parse_udp;
            IpProto_t.ICMPV6: parse_icmp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.l4Checksum = hdr.tcp.checksum;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.l4Checksum = hdr.udp.checksum;
        transition accept;
    }
    state parse_icmp {
        pkt.extract(hdr.icmp);
        meta.l4Checksum = hdr.icmp.checksum;
        transition accept;
    }
}

// RFC 6052: with a /96 prefix the IPv4 address is the last 32 bits.
Ipv4Addr_t extract_v4(in Ipv6Addr_t a) {
    return a[31:0];
}

Ipv6Addr_t embed_v4(in Nat64Prefix_t prefix, in Ipv4Addr_t a) {
    return prefix ++ a;
}

IpProto_t to_v4_proto(in IpProto_t p) {
    return p == IpProto_t.ICMPV6 ? IpProto_t.ICMP : p;
}

IpProto_t to_v6_proto(in IpProto_t p) {
    return p == IpProto_t.ICMP ? IpProto_t.ICMPV6 : p;
}

ClassOfService_t cos_for(in PNA_MeterColor_t color, in ClassOfService_t cos) {
    if (color == PNA_MeterColor_t.GREEN) {
        return cos;
    } else if (color == PNA_MeterColor_t.YELLOW) {
        return (ClassOfService_t) 8w1;
    }
    return (ClassOfService_t) 8w0;
}

control Nat64Control(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Meter<PrefixId_t>(NUM_PREFIXES, PNA_MeterType_t.BYTES) prefix_meter;

    action punt(PuntReason_t reason) {
        meta.punt = true;
        meta.reason = reason;
    }

    // --- IPv6 to IPv4 -------------------------------------------------
    @name("nat64_prefix")
    action v6_dst_prefix_hit(PrefixId_t id) {
        meta.prefixId = id;
        meta.dst4 = extract_v4(hdr.ip.v6.dstAddr);
        meta.dir = Direction_t.TO_V4;
    }
    @name("v6_dst_prefix")
    table v6_dst_prefix {
        key = { hdr.ip.v6.dstAddr[127:32] : lpm @name("prefix96"); }
        actions = { v6_dst_prefix_hit; @defaultonly NoAction; }
        default_action = NoAction();
        size = NUM_PREFIXES;
    }

    action src_explicit(Ipv4Addr_t addr) {
        meta.src4 = addr;
    }
    action src_embedded() {
        meta.src4 = extract_v4(hdr.ip.v6.srcAddr);
    }
    table v6_src_map {
        key = { hdr.ip.v6.srcAddr : lpm @name("src"); }
        actions = { src_explicit; src_embedded; @defaultonly punt; }
        default_action = punt(PuntReason_t.NO_MAPPING);
        size = 4096;
    }

    // --- IPv4 to IPv6 -------------------------------------------------
    action v4_mapped(PrefixId_t id, Nat64Prefix_t dstPrefix, Nat64Prefix_t srcPrefix) {
        meta.prefixId = id;
        meta.dstPrefix = dstPrefix;
        meta.srcPrefix = srcPrefix;
        meta.dir = Direction_t.TO_V6;
    }
    table v4_dst_map {
        key = { hdr.ip.v4.dstAddr : lpm @name("dst"); }
        actions = { v4_mapped; @defaultonly NoAction; }
        default_action = NoAction();
        size = NUM_PREFIXES;
    }

    // --- ICMP ----------------------------------------------------------
    action icmp_rewrite(bit<8> type, bit<8> code) {
        meta.icmp = { type, code };
    }
    action icmp_slow_path() {
        punt(PuntReason_t.ICMP_OTHER);
    }
    // Errors carry an inner header the slow path translates.
    table icmp_xlate {
        key = {
            meta.dir       : exact @name("dir");
            hdr.icmp.type  : exact @name("type");
            hdr.icmp.code  : ternary @name("code");
        }
        actions = { icmp_rewrite; icmp_slow_path; }
        const entries = {
            (Direction_t.TO_V4, 128, _) : icmp_rewrite(8, 0);
            (Direction_t.TO_V4, 129, _) : icmp_rewrite(0, 0);
            (Direction_t.TO_V6, 8, 0)   : icmp_rewrite(128, 0);
            (Direction_t.TO_V6, 0, 0)   : icmp_rewrite(129, 0);
        }
        default_action = icmp_slow_path();
    }

    // --- checksum steps (the deparser applies them) -------------------
    // The pseudo-headers of TCP and UDP differ only in the addresses: their
    // length and protocol words sum alike.
    action l4_rebase(Ipv6Addr_t oldSrc, Ipv6Addr_t oldDst, Ipv6Addr_t newSrc, Ipv6Addr_t newDst) {
        meta.ckOut = { oldSrc, oldDst, 0, 0, 0, 0 };
        meta.ckIn = { newSrc, newDst, 0, 0, 0, 0 };
    }
    // ICMPv6 covers a pseudo-header, ICMP does not; both cover type and code.
    action icmp_to_v4() {
        meta.ckOut = { hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr, hdr.ip.v6.payloadLen,
                       (bit<16>) (bit<8>) hdr.ip.v6.nextHdr, hdr.icmp.type, hdr.icmp.code };
        meta.ckIn = { src = 0, dst = 0, len = 0, proto = 0,
                      type = meta.icmp.type, code = meta.icmp.code };
        hdr.icmp.type = meta.icmp.type;
        hdr.icmp.code = meta.icmp.code;
    }
    action icmp_to_v6(Ipv6Addr_t src, Ipv6Addr_t dst, bit<16> len) {
        meta.ckOut = { src = 0, dst = 0, len = 0, proto = 0,
                       type = hdr.icmp.type, code = hdr.icmp.code };
        meta.ckIn = { src, dst, len, (bit<16>) (bit<8>) IpProto_t.ICMPV6, meta.icmp.type, meta.icmp.code };
        hdr.icmp.type = meta.icmp.type;
        hdr.icmp.code = meta.icmp.code;
    }

    // --- forwarding ---------------------------------------------------
    action next_hop(MacAddr_t dmac, MacAddr_t smac, PortId_t port) {
        hdr.eth.dstAddr = dmac;
        hdr.eth.srcAddr = smac;
        send_to_port(port);
    }
    action no_route() {
        punt(PuntReason_t.NO_ROUTE);
    }
    table v4_routes {
        key = { hdr.ip.v4.dstAddr : lpm @name("dst"); }
        actions = { next_hop; @defaultonly no_route; }
        default_action = no_route();
        size = 16384;
    }
    table v6_routes {
        key = { hdr.ip.v6.dstAddr : lpm @name("dst"); }
        actions = { next_hop; @defaultonly no_route; }
        default_action = no_route();
        size = 16384;
    }

    apply {
        meta.dir = Direction_t.NONE;
        meta.punt = false;
        if (istd.parser_error != error.NoError) {
            hdr.eth.srcAddr[7:0] = (bit<8>) PuntReason_t.PARSE_ERROR;
            send_to_port(SLOW_PATH_VPORT);
            exit;
        }

        bool l4 = hdr.tcp.isValid() || hdr.udp.isValid() || hdr.icmp.isValid();
        if (hdr.ip.v6.isValid()) {
            if (v6_dst_prefix.apply().hit) {
                if (!l4) {
                    punt(PuntReason_t.NOT_L4);
                } else if (hdr.ip.v6.hopLimit <= 1) {
                    punt(PuntReason_t.EXPIRED);
                } else {
                    v6_src_map.apply();
                    if (hdr.icmp.isValid()) {
                        icmp_xlate.apply();
                    }
                }
            }
        } else if (hdr.ip.v4.isValid()) {
            if (v4_dst_map.apply().hit) {
                if (!l4) {
                    punt(PuntReason_t.NOT_L4);
                } else if (hdr.ip.v4.ttl <= 1) {
                    punt(PuntReason_t.EXPIRED);
                } else if (hdr.udp.isValid() && hdr.udp.checksum == 0) {
                    // A stateless translator cannot fill in the whole checksum.
                    punt(PuntReason_t.NO_CHECKSUM);
                } else if (hdr.icmp.isValid()) {
                    icmp_xlate.apply();
                }
            }
        }

        if (!meta.punt && meta.dir != Direction_t.NONE) {
            ostd.class_of_service = cos_for(prefix_meter.execute(meta.prefixId),
                                            istd.class_of_service);
        }

        if (!meta.punt && meta.dir == Direction_t.TO_V4) {
            Ipv6Addr_t src4w = (Ipv6Addr_t) meta.src4;
            Ipv6Addr_t dst4w = (Ipv6Addr_t) meta.dst4;
            if (hdr.icmp.isValid()) {
                icmp_to_v4();
            } else {
                l4_rebase(hdr.ip.v6.srcAddr, hdr.ip.v6.dstAddr, src4w, dst4w);
            }
            hdr.ip.v4 = {
                version = 4,
                ihl = 5,
                tos = hdr.ip.v6.trafficClass,
                totalLen = hdr.ip.v6.payloadLen + IPV4_HDR_BYTES,
                identification = 0,
                flags = hdr.ip.v6.payloadLen > DF_THRESHOLD ? 3w0b010 : 3w0b000,
                fragOffset = 0,
                ttl = hdr.ip.v6.hopLimit - 1,
                protocol = to_v4_proto(hdr.ip.v6.nextHdr),
                hdrChecksum = 0,
                srcAddr = meta.src4,
                dstAddr = meta.dst4
            };
            hdr.eth.etherType = ETHERTYPE_IPV4;
        } else if (!meta.punt && meta.dir == Direction_t.TO_V6) {
            Ipv6Addr_t src6 = embed_v4(meta.srcPrefix, hdr.ip.v4.srcAddr);
            Ipv6Addr_t dst6 = embed_v4(meta.dstPrefix, hdr.ip.v4.dstAddr);
            bit<16> payload = hdr.ip.v4.totalLen - IPV4_HDR_BYTES;
            if (hdr.icmp.isValid()) {
                icmp_to_v6(src6, dst6, payload);
            } else {
                l4_rebase((Ipv6Addr_t) hdr.ip.v4.srcAddr, (Ipv6Addr_t) hdr.ip.v4.dstAddr, src6, dst6);
            }
            hdr.ip.v6 = {
                version = 4w6,
                trafficClass = hdr.ip.v4.tos,
                flowLabel = 0,
                payloadLen = payload,
                nextHdr = to_v6_proto(hdr.ip.v4.protocol),
                hopLimit = hdr.ip.v4.ttl - 1,
                srcAddr = src6,
                dstAddr = dst6
            };
            hdr.eth.etherType = ETHERTYPE_IPV6;
        }

        if (!meta.punt) {
            if (hdr.ip.v4.isValid()) {
                v4_routes.apply();
            } else if (hdr.ip.v6.isValid()) {
                v6_routes.apply();
            }
        }
        if (meta.punt) {
            hdr.eth.srcAddr[7:0] = (bit<8>) meta.reason;
            send_to_port(SLOW_PATH_VPORT);
        }
    }
}

control Nat64Deparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipck;
    InternetChecksum() l4ck;
    apply {
        // No conditionals here: only the headers the packet has are
        // emitted, the others get the same values unseen. An untranslated
        // packet keeps its transport checksum (both word sets are zero).
        l4ck.clear();
        l4ck.subtract({ meta.l4Checksum });
        l4ck.subtract(meta.ckOut);
        l4ck.add(meta.ckIn);
        hdr.tcp.checksum = l4ck.get();
        hdr.udp.checksum = l4ck.get();
        hdr.icmp.checksum = l4ck.get();
        ipck.clear();
        ipck.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.tos, hdr.ip.v4.totalLen,
                   hdr.ip.v4.identification, hdr.ip.v4.flags, hdr.ip.v4.fragOffset,
                   hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                   hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        hdr.ip.v4.hdrChecksum = ipck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.icmp);
    }
}

PNA_NIC(Nat64Parser(), Nat64Control(), Nat64Deparser()) main;
