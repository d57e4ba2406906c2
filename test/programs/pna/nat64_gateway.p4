// A stateful NAT64 gateway at the border of an IPv6-only network. IPv6
// packets to a translation prefix (of length 32, 48, 64 or 96) carry an IPv4
// destination in the address; their source address and port are bound to
// one of the IPv4 pool by a session the agent on a host vport installs on
// the first packet. Answers to the pool find their session, and their IPv4
// source is embedded into the pool's prefix. The IP header is rebuilt in the
// other version; the deparser patches the TCP and UDP checksums by what the
// change took out and put in, and computes the IPv4 header checksum, which
// the parser checks. ICMP (the agent answers and translates it), fragments,
// options and expired hop limits go to the agent; IPv4 UDP without a
// checksum is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_TCP   = 6;
const bit<8>  PROTO_UDP   = 17;
const bit<16> IPV4_HEADER_BYTES = 20;
const PortId_t AGENT_VPORT = (PortId_t) 32w0xfff2;

error {
    BadIpv4Checksum
}

// Where the IPv4 address sits in an address of the translation prefix.
enum bit<2> PrefixFormat_t {
    LEN32 = 0,
    LEN48 = 1,
    LEN64 = 2,
    LEN96 = 3
}

enum bit<8> Outcome_t {
    TO_IPV4     = 0,
    TO_IPV6     = 1,
    NATIVE      = 2,
    NEW_SESSION = 3,
    NO_SESSION  = 4,
    TO_AGENT    = 5,
    BAD_PACKET  = 6
}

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
    bit<1>  reserved;
    bit<1>  dontFragment;
    bit<1>  moreFragments;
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

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
    tcp_t      tcp;
    udp_t      udp;
}

// What a header change takes out of a transport checksum and what it puts
// in, applied by the deparser; zero for a packet not translated. Addresses
// are zero-extended, which leaves a one's-complement sum as it is.
struct checksum_delta_t {
    bit<128> oldSrc;
    bit<128> oldDst;
    bit<16>  oldId;
    bit<128> newSrc;
    bit<128> newDst;
    bit<16>  newId;
}

struct meta_t {
    // The ports as they came, and whether the transport is translated.
    bit<16>        srcId;
    bit<16>        dstId;
    bit<16>        checksum;
    bool           l4;
    bit<32>        poolAddr;
    // The identifier on the other side, from the session.
    bit<16>        newId;
    bit<128>       client;
    bit<128>       prefix;
    PrefixFormat_t format;
    Outcome_t      outcome;
    checksum_delta_t delta;
}

parser Nat64Parser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() v4check;
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        v4check.clear();
        v4check.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                      hdr.ipv4.identification, hdr.ipv4.reserved, hdr.ipv4.dontFragment,
                      hdr.ipv4.moreFragments, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                      hdr.ipv4.protocol, hdr.ipv4.hdrChecksum,
                      hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        verify(v4check.get() == 0, error.BadIpv4Checksum);
        transition select(hdr.ipv4.ihl, hdr.ipv4.moreFragments, hdr.ipv4.fragOffset) {
            (5, 0, 0): parse_l4_v4;
            default: accept;
        }
    }
    state parse_l4_v4 {
        transition select(hdr.ipv4.protocol) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            PROTO_TCP: parse_tcp;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        meta.srcId = hdr.tcp.srcPort;
        meta.dstId = hdr.tcp.dstPort;
        meta.checksum = hdr.tcp.checksum;
        meta.l4 = true;
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.srcId = hdr.udp.srcPort;
        meta.dstId = hdr.udp.dstPort;
        meta.checksum = hdr.udp.checksum;
        meta.l4 = true;
        transition accept;
    }
}

bit<32> embedded_ipv4(in bit<128> a, in PrefixFormat_t format) {
    // Bits 64..71 of the address are left zero by every format.
    if (format == PrefixFormat_t.LEN96) {
        return a[31:0];
    } else if (format == PrefixFormat_t.LEN64) {
        return a[55:24];
    } else if (format == PrefixFormat_t.LEN48) {
        return a[79:64] ++ a[55:40];
    }
    return a[95:64];
}

bit<128> embed_ipv4(in bit<128> prefix, in PrefixFormat_t format, in bit<32> v4) {
    bit<128> wide = (bit<128>) v4;
    if (format == PrefixFormat_t.LEN96) {
        return prefix | wide;
    } else if (format == PrefixFormat_t.LEN64) {
        return prefix | (wide << 24);
    } else if (format == PrefixFormat_t.LEN48) {
        return prefix | ((bit<128>) v4[31:16] << 64) | ((bit<128>) v4[15:0] << 40);
    }
    return prefix | (wide << 64);
}

// The transport identifier of the new side goes back into its header.
void write_ids(inout headers_t hdr, in bit<16> src, in bit<16> dst) {
    if (hdr.tcp.isValid()) {
        hdr.tcp.srcPort = src;
        hdr.tcp.dstPort = dst;
    } else {
        hdr.udp.srcPort = src;
        hdr.udp.dstPort = dst;
    }
}

control Nat64Control(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) outcomes;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) out_sessions;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) in_sessions;

    action translate_via(PrefixFormat_t format) {
        meta.format = format;
    }
    table prefixes6 {
        key = { hdr.ipv6.dstAddr : lpm @name("dst"); }
        actions = { translate_via; NoAction; }
        default_action = NoAction();
        size = 16;
    }

    action bind(bit<32> poolAddr, bit<16> poolId) {
        meta.poolAddr = poolAddr;
        meta.newId = poolId;
    }
    action new_session() {
        meta.outcome = Outcome_t.NEW_SESSION;
    }
    table sessions6 {
        key = {
            hdr.ipv6.srcAddr : exact @name("client");
            meta.srcId       : exact @name("client_id");
            hdr.ipv6.nextHdr : exact @name("proto");
        }
        actions = { bind; new_session; }
        default_action = new_session();
        pna_direct_counter = out_sessions;
        size = 65536;
    }

    // The pool: an answer to it is translated through the prefix its
    // session was opened with.
    action pool_member(bit<128> prefix, PrefixFormat_t format) {
        meta.prefix = prefix;
        meta.format = format;
    }
    table pool4 {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { pool_member; NoAction; }
        default_action = NoAction();
        size = 64;
    }

    action unbind(bit<128> client, bit<16> clientId) {
        meta.client = client;
        meta.newId = clientId;
    }
    action no_session() {
        meta.outcome = Outcome_t.NO_SESSION;
    }
    table sessions4 {
        key = {
            hdr.ipv4.dstAddr  : exact @name("pool_addr");
            meta.dstId        : exact @name("pool_id");
            hdr.ipv4.protocol : exact @name("proto");
        }
        actions = { unbind; no_session; }
        default_action = no_session();
        pna_direct_counter = in_sessions;
        size = 65536;
    }

    action next_hop(bit<48> router, bit<48> self, PortId_t port) {
        hdr.ethernet.dstAddr = router;
        hdr.ethernet.srcAddr = self;
        send_to_port(port);
    }
    action to_agent() {
        send_to_port(AGENT_VPORT);
    }
    table routes4 {
        key = { hdr.ipv4.dstAddr : lpm @name("dst"); }
        actions = { next_hop; to_agent; }
        default_action = to_agent();
        size = 1024;
    }
    table routes6 {
        key = { hdr.ipv6.dstAddr : lpm @name("dst"); }
        actions = { next_hop; to_agent; }
        default_action = to_agent();
        size = 1024;
    }

    apply {
        meta.outcome = Outcome_t.NATIVE;
        if (istd.parser_error != error.NoError) {
            meta.outcome = Outcome_t.BAD_PACKET;
        } else if (hdr.ipv6.isValid() && prefixes6.apply().hit) {
            if (!meta.l4 || hdr.ipv6.hopLimit <= 1) {
                meta.outcome = Outcome_t.TO_AGENT;
            } else {
                sessions6.apply();
            }
            if (meta.outcome == Outcome_t.NATIVE) {
                // Not to be fragmented; the deparser fills the checksum in.
                hdr.ipv4 = { 4, 5, hdr.ipv6.trafficClass, hdr.ipv6.payloadLen + IPV4_HEADER_BYTES,
                             0, 0, 1, 0, 0, hdr.ipv6.hopLimit - 1, hdr.ipv6.nextHdr, 0, meta.poolAddr,
                             embedded_ipv4(hdr.ipv6.dstAddr, meta.format) };
                meta.delta = { hdr.ipv6.srcAddr, hdr.ipv6.dstAddr, meta.srcId,
                               (bit<128>) hdr.ipv4.srcAddr, (bit<128>) hdr.ipv4.dstAddr,
                               meta.newId };
                write_ids(hdr, meta.newId, meta.dstId);
                hdr.ethernet.etherType = ETHERTYPE_IPV4;
                hdr.ipv6.setInvalid();
                meta.outcome = Outcome_t.TO_IPV4;
            }
        } else if (hdr.ipv4.isValid() && pool4.apply().hit) {
            if (!meta.l4 || hdr.ipv4.ttl <= 1) {
                meta.outcome = Outcome_t.TO_AGENT;
            } else if (hdr.udp.isValid() && hdr.udp.checksum == 0) {
                meta.outcome = Outcome_t.BAD_PACKET;
            } else {
                sessions4.apply();
            }
            if (meta.outcome == Outcome_t.NATIVE) {
                hdr.ipv6 = { 6, hdr.ipv4.tos, 0, hdr.ipv4.totalLen - IPV4_HEADER_BYTES,
                             hdr.ipv4.protocol, hdr.ipv4.ttl - 1,
                             embed_ipv4(meta.prefix, meta.format, hdr.ipv4.srcAddr), meta.client };
                meta.delta = { (bit<128>) hdr.ipv4.srcAddr, (bit<128>) hdr.ipv4.dstAddr,
                               meta.dstId, hdr.ipv6.srcAddr, hdr.ipv6.dstAddr, meta.newId };
                write_ids(hdr, meta.srcId, meta.newId);
                hdr.ethernet.etherType = ETHERTYPE_IPV6;
                hdr.ipv4.setInvalid();
                meta.outcome = Outcome_t.TO_IPV6;
            }
        }

        outcomes.count((bit<8>) meta.outcome);
        if (meta.outcome == Outcome_t.BAD_PACKET || meta.outcome == Outcome_t.NO_SESSION) {
            drop_packet();
        } else if (meta.outcome == Outcome_t.TO_AGENT || meta.outcome == Outcome_t.NEW_SESSION) {
            send_to_port(AGENT_VPORT);
        } else if (hdr.ipv4.isValid()) {
            routes4.apply();
        } else if (hdr.ipv6.isValid()) {
            routes6.apply();
        }
    }
}

control Nat64Deparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    InternetChecksum() l4;
    apply {
        // Only the transport header the packet has is emitted; the others
        // get the same value unseen.
        l4.clear();
        l4.subtract({ meta.checksum });
        l4.subtract({ meta.delta.oldSrc, meta.delta.oldDst, meta.delta.oldId });
        l4.add({ meta.delta.newSrc, meta.delta.newDst, meta.delta.newId });
        hdr.tcp.checksum = l4.get();
        hdr.udp.checksum = l4.get();
        ck.clear();
        ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                 hdr.ipv4.identification, hdr.ipv4.reserved, hdr.ipv4.dontFragment,
                 hdr.ipv4.moreFragments, hdr.ipv4.fragOffset, hdr.ipv4.ttl,
                 hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ck.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(Nat64Parser(), Nat64Control(), Nat64Deparser()) main;
