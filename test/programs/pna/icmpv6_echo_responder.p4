// An echo responder on the NIC for the host's own addresses, IPv6 first and
// IPv4 as well. Frames may carry up to two VLAN tags (a stack); IPv6 packets
// are parsed through up to three extension headers (hop-by-hop first, then
// destination options or routing, into a stack of variable-length headers)
// down to ICMPv6. An echo request to an address the table of local addresses
// knows for that port (unicast, anycast, or the all-nodes group, which is
// answered from the port's link-local address) is turned into a reply in
// place: the extension headers are taken off, the addresses swapped, the
// type changed and the checksum updated incrementally for what changed,
// pseudo-header included. Requests from sources that must never get an answer
// (unspecified, loopback, multicast, IPv4-mapped) are refused by fixed rules,
// and each source /64 has a meter, so that a flood of pings costs the host
// nothing. Requests still in transit (a routing header with segments left)
// and fragments go to the host, and so do ICMPv6 errors, MLD and neighbour
// discovery, which must arrive with a hop limit of 255 or is discarded.
// IPv4 echo requests to a local address are answered the same way. The NIC
// cannot drop: discarded frames go to a sink vport, and registers count the
// replies per port and the discards per reason.
#include <core.p4>
#include <pna.p4>

typedef bit<48>  MacAddr_t;
typedef bit<32>  Ip4Addr_t;
typedef bit<128> Ip6Addr_t;
const bit<16> ETHERTYPE_IPV4  = 0x0800;
const bit<16> ETHERTYPE_IPV6  = 0x86dd;
const bit<16> ETHERTYPE_VLAN  = 0x8100;
const bit<16> ETHERTYPE_QINQ  = 0x88a8;
const bit<8>  PROTO_ICMP      = 1;
const bit<8>  PROTO_HOPOPT    = 0;
const bit<8>  PROTO_ROUTING   = 43;
const bit<8>  PROTO_FRAGMENT  = 44;
const bit<8>  PROTO_ICMPV6    = 58;
const bit<8>  PROTO_DSTOPTS   = 60;

const bit<8> ICMP_ECHO_REPLY    = 0;
const bit<8> ICMP_ECHO_REQUEST  = 8;
const bit<8> ICMP6_ECHO_REQUEST = 128;
const bit<8> ICMP6_ECHO_REPLY   = 129;
const bit<8> REPLY_HOP_LIMIT    = 64;
const bit<8> ND_HOP_LIMIT       = 255;

#define MAX_EXT_HEADERS 3
// Extension headers of up to 64 bytes (a length field up to 7) are parsed.
const bit<8> MAX_EXT_LEN = 7;

const PortId_t SINK_PORT = (PortId_t) 32w0x3f;        // the host driver discards what arrives here
const PortId_t HOST_PORT = (PortId_t) 32w0;           // the host's network stack
const PortId_t HOST_ICMP_PORT = (PortId_t) 32w1;      // the host's queue for ICMP errors

enum bit<8> Discard_t {
    NONE = 0, BAD_PACKET = 1, BAD_SOURCE = 2, RATE = 3, ND_HOP_LIMIT = 4
}

error { HopByHopNotFirst }

header ethernet_t { MacAddr_t dstAddr; MacAddr_t srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum; Ip4Addr_t srcAddr; Ip4Addr_t dstAddr;
}
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit; Ip6Addr_t srcAddr; Ip6Addr_t dstAddr;
}
// Hop-by-hop, destination options and routing headers: (hdrExtLen + 1) * 8 bytes.
header ipv6_ext_t { bit<8> nextHdr; bit<8> hdrExtLen; varbit<496> data; }
header ipv6_frag_t { bit<8> nextHdr; bit<8> reserved; bit<13> offset; bit<2> res; bit<1> more; bit<32> id; }
header icmp_t { bit<8> type; bit<8> code; bit<16> checksum; }
header echo_t { bit<16> identifier; bit<16> sequence; }

struct headers_t {
    ethernet_t                 ethernet;
    vlan_t[2]                  vlans;
    ipv4_t                     ipv4;
    ipv6_t                     ipv6;
    ipv6_ext_t[MAX_EXT_HEADERS] ext;
    ipv6_frag_t                frag;
    icmp_t                     icmp;
    echo_t                     echo;
}

struct metadata_t {
    bit<8>    next_hdr;       // the header the chain announces next
    bit<2>    ext_count;
    bit<16>   ext_bytes;      // bytes of the parsed extension headers
    bool      in_transit;     // a routing header with segments left
    Discard_t reason;
}

// One's-complement sum of two 16-bit words.
bit<16> csum16_add(in bit<16> a, in bit<16> b) {
    bit<17> sum = (bit<17>) a + (bit<17>) b;
    return sum[15:0] + (bit<16>) sum[16:16];
}
// One's-complement sum of the eight words of an IPv6 address.
bit<16> csum16_fold128(in bit<128> v) {
    bit<16> lo = csum16_add(csum16_add(v[15:0], v[31:16]), csum16_add(v[47:32], v[63:48]));
    bit<16> hi = csum16_add(csum16_add(v[79:64], v[95:80]), csum16_add(v[111:96], v[127:112]));
    return csum16_add(lo, hi);
}
// A checksum after a part summing to old_sum was replaced by one summing to
// new_sum: HC' = ~(~HC + ~m + m').
bit<16> csum16_update(in bit<16> checksum, in bit<16> old_sum, in bit<16> new_sum) {
    return ~csum16_add(csum16_add(~checksum, ~old_sum), new_sum);
}

parser EchoParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlans.next);
        transition select(hdr.vlans.lastIndex, hdr.vlans.last.etherType) {
            (0, ETHERTYPE_VLAN): parse_vlan;
            (_, ETHERTYPE_IPV4): parse_ipv4;
            (_, ETHERTYPE_IPV6): parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.flags[0:0], hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_ICMP): parse_icmp4;
            default: accept;
        }
    }
    state parse_icmp4 {
        pkt.extract(hdr.icmp);
        transition select(hdr.icmp.type, hdr.icmp.code) {
            (ICMP_ECHO_REQUEST, 0): parse_echo;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.next_hdr = hdr.ipv6.nextHdr;
        meta.ext_count = 0;
        meta.ext_bytes = 0;
        transition select(hdr.ipv6.nextHdr) {
            PROTO_HOPOPT: parse_ext;
            default: parse_next;
        }
    }
    state parse_next {
        transition select(meta.next_hdr, meta.ext_count) {
            (PROTO_ICMPV6, _): parse_icmp6;
            (PROTO_DSTOPTS, 0 .. MAX_EXT_HEADERS - 1): parse_ext;
            (PROTO_ROUTING, 0 .. MAX_EXT_HEADERS - 1): parse_routing;
            (PROTO_FRAGMENT, _): parse_frag;
            (PROTO_HOPOPT, _): hop_by_hop_not_first;
            default: accept;
        }
    }
    state hop_by_hop_not_first {
        verify(false, error.HopByHopNotFirst);
        transition accept;
    }
    state parse_routing {
        bit<32> peek = pkt.lookahead<bit<32>>();
        meta.in_transit = peek[7:0] != 0;       // segments left
        transition parse_ext;
    }
    state parse_ext {
        bit<16> peek = pkt.lookahead<bit<16>>();
        transition select(peek[7:0]) {
            0 .. MAX_EXT_LEN: take_ext;
            default: accept;                    // a long header: left as payload
        }
    }
    state take_ext {
        bit<16> peek = pkt.lookahead<bit<16>>();
        pkt.extract(hdr.ext.next, ((bit<32>) peek[7:0] << 6) + 48);
        meta.next_hdr = peek[15:8];
        meta.ext_bytes = meta.ext_bytes + (((bit<16>) peek[7:0] + 1) << 3);
        meta.ext_count = meta.ext_count + 1;
        transition parse_next;
    }
    state parse_frag {
        pkt.extract(hdr.frag);
        transition accept;
    }
    state parse_icmp6 {
        pkt.extract(hdr.icmp);
        transition select(hdr.icmp.type, hdr.icmp.code) {
            (ICMP6_ECHO_REQUEST, 0): parse_echo;
            default: accept;
        }
    }
    state parse_echo {
        pkt.extract(hdr.echo);
        transition accept;
    }
}

control EchoControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd, inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) answered_v6;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) answered_v4;
    Meter<bit<10>>(1024, PNA_MeterType_t.PACKETS) source_rate;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) source_hash;
    Register<bit<32>, bit<8>>(256) replies_by_port;
    Register<bit<32>, bit<8>>(8) discards;
    Ip6Addr_t reply_source6 = 0;
    Ip4Addr_t reply_source4 = 0;

    action discard(Discard_t reason) { meta.reason = reason; send_to_port(SINK_PORT); }
    action to_host() { send_to_port(HOST_PORT); }

    // Sources no echo reply may go to.
    action permit() { }
    table source_check {
        key = { hdr.ipv6.srcAddr : lpm @name("src"); }
        actions = { permit; discard; }
        const default_action = permit();
        const entries = {
            128w0 &&& 128w0xffffffffffffffffffffffffffffffff : discard(Discard_t.BAD_SOURCE);
            128w1 &&& 128w0xffffffffffffffffffffffffffffffff : discard(Discard_t.BAD_SOURCE);
            128w0xff000000000000000000000000000000 &&& 128w0xff000000000000000000000000000000
                : discard(Discard_t.BAD_SOURCE);
            128w0x00000000000000000000ffff00000000 &&& 128w0xffffffffffffffffffffffff00000000
                : discard(Discard_t.BAD_SOURCE);
        }
    }

    // The host's addresses per port; a group address names the unicast
    // address the reply comes from.
    action answer6(Ip6Addr_t source) { answered_v6.count(); reply_source6 = source; }
    table local_v6 {
        key = {
            istd.input_port   : exact @name("port");
            hdr.ipv6.dstAddr  : exact @name("dst");
        }
        actions = { answer6; to_host; }
        default_action = to_host();
        pna_direct_counter = answered_v6;
        size = 1024;
    }
    action answer4(Ip4Addr_t source) { answered_v4.count(); reply_source4 = source; }
    table local_v4 {
        key = {
            istd.input_port   : exact @name("port");
            hdr.ipv4.dstAddr  : exact @name("dst");
        }
        actions = { answer4; to_host; }
        default_action = to_host();
        pna_direct_counter = answered_v4;
        size = 1024;
    }

    action reply_on_input_port() {
        MacAddr_t mac = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = hdr.ethernet.srcAddr;
        hdr.ethernet.srcAddr = mac;
        send_to_port(istd.input_port);
    }

    apply {
        meta.reason = Discard_t.NONE;
        bool replied = false;
        if (istd.parser_error != error.NoError) {
            discard(Discard_t.BAD_PACKET);
        } else if (hdr.ipv6.isValid() && hdr.icmp.isValid()) {
            switch (hdr.icmp.type) {
                ICMP6_ECHO_REQUEST: {
                    if (meta.in_transit) {
                        to_host();
                    } else if (!source_check.apply().hit) {
                        switch (local_v6.apply().action_run) {
                            answer6: {
                                bit<16> bucket = source_hash.get_hash(16w0, { hdr.ipv6.srcAddr[127:64] }, 16w1024);
                                if (source_rate.execute((bit<10>) bucket) == PNA_MeterColor_t.RED) {
                                    discard(Discard_t.RATE);
                                } else {
                                    // The source address replaces the destination in the
                                    // pseudo-header (the requester only moves), and the type changes.
                                    bit<16> ck = csum16_update(hdr.icmp.checksum,
                                        csum16_fold128(hdr.ipv6.dstAddr), csum16_fold128(reply_source6));
                                    hdr.icmp.checksum = csum16_update(ck,
                                        hdr.icmp.type ++ hdr.icmp.code, ICMP6_ECHO_REPLY ++ 8w0);
                                    hdr.icmp.type = ICMP6_ECHO_REPLY;
                                    hdr.ipv6.dstAddr = hdr.ipv6.srcAddr;
                                    hdr.ipv6.srcAddr = reply_source6;
                                    hdr.ipv6.hopLimit = REPLY_HOP_LIMIT;
                                    hdr.ipv6.payloadLen = hdr.ipv6.payloadLen - meta.ext_bytes;
                                    hdr.ipv6.nextHdr = PROTO_ICMPV6;
                                    hdr.ext[0] = {#};
                                    hdr.ext[1] = {#};
                                    hdr.ext[2] = {#};
                                    reply_on_input_port();
                                    replied = true;
                                }
                            }
                        }
                    }
                }
                // Neighbour discovery never crosses a router.
                133: 134: 135: 136: 137: {
                    if (hdr.ipv6.hopLimit != ND_HOP_LIMIT) {
                        discard(Discard_t.ND_HOP_LIMIT);
                    } else {
                        to_host();
                    }
                }
                // Unreachable, too big, time exceeded, parameter problem.
                1: 2: 3: 4: { send_to_port(HOST_ICMP_PORT); }
                default: { to_host(); }
            }
        } else if (hdr.ipv6.isValid()) {
            to_host();      // fragments, long chains and other transports
        } else if (hdr.ipv4.isValid() && hdr.echo.isValid()) {
            if (local_v4.apply().hit) {
                bit<16> bucket = source_hash.get_hash(16w0, { hdr.ipv4.srcAddr[31:8] }, 16w1024);
                if (source_rate.execute((bit<10>) bucket) == PNA_MeterColor_t.RED) {
                    discard(Discard_t.RATE);
                } else {
                    // ICMP has no pseudo-header: only the type changes.
                    hdr.icmp.checksum = csum16_update(hdr.icmp.checksum,
                        hdr.icmp.type ++ hdr.icmp.code, ICMP_ECHO_REPLY ++ 8w0);
                    hdr.icmp.type = ICMP_ECHO_REPLY;
                    hdr.ipv4.dstAddr = hdr.ipv4.srcAddr;
                    hdr.ipv4.srcAddr = reply_source4;
                    hdr.ipv4.ttl = REPLY_HOP_LIMIT;
                    reply_on_input_port();
                    replied = true;
                }
            }
        } else {
            to_host();
        }
        if (replied) {
            bit<8> port_idx = ((bit<32>) istd.input_port)[7:0];
            replies_by_port.write(port_idx, replies_by_port.read(port_idx) + 1);
        }
        if (meta.reason != Discard_t.NONE) {
            bit<8> idx = (bit<8>) meta.reason;
            discards.write(idx, discards.read(idx) + 1);
        }
    }
}

control EchoDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_ck;
    apply {
        ipv4_ck.clear();
        ipv4_ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.totalLen,
                      hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.fragOffset,
                      hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.srcAddr, hdr.ipv4.dstAddr });
        hdr.ipv4.hdrChecksum = ipv4_ck.get();
        pkt.emit(hdr);
    }
}

PNA_NIC(EchoParser(), EchoControl(), EchoDeparser()) main;
