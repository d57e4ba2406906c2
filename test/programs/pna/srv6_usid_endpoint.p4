// An SRv6 micro-SID (uSID) endpoint on the PNA NIC.
//
// The IPv6 destination of a packet to one of our uSID blocks (a 32-bit
// locator block, learned by the parser through a value set) carries a list
// of 16-bit uSIDs after the block. When the active uSID is ours, the node
// shifts the uSID list left by 16 bits (uN) and looks the new destination up
// again; an adjacency uSID (uA) also pins the egress port. When the carrier
// is used up, the next carrier comes from the segment routing header
// (classic End behaviour), or the packet is decapsulated (uDT6) and routed
// on its inner IPv6 destination. Forwarding is by longest prefix with a
// hashed ECMP choice among next hops.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_ROUTING  = 43;
const bit<8>  PROTO_IPV6     = 41;
const bit<8>  PROTO_UDP      = 17;
const bit<8>  ROUTING_SRV6   = 4;
const PortId_t CPU_PORT      = (PortId_t) 32w0xfffffffd;

error { NotSrv6, SegmentListTooLong, SegmentsLeftPastList }

// What the node did with the packet, as seen by the statistics table.
enum bit<8> SidBehavior_t {
    NONE    = 0x00,
    END     = 0x01,
    END_DT6 = 0x12,
    UN      = 0x30,
    UA      = 0x31
}

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }

header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel; bit<16> payloadLen;
    bit<8> nextHdr; bit<8> hopLimit; bit<128> src; bit<128> dst;
}

header srh_t {
    bit<8> nextHdr; bit<8> hdrExtLen; bit<8> routingType; bit<8> segmentsLeft;
    bit<8> lastEntry; bit<8> flags; bit<16> tag;
}

header sid_t { bit<128> sid; }

header udp_t { bit<16> sport; bit<16> dport; bit<16> len; bit<16> csum; }

struct headers_t {
    ethernet_t ethernet;
    ipv6_t     ipv6;
    srh_t      srh;
    sid_t[4]   sids;
    ipv6_t     inner;
    udp_t      udp;
}

struct metadata_t {
    bool          in_block;
    bit<8>        sids_to_parse;
    SidBehavior_t behavior;
    bit<16>       nexthop;
    bit<16>       l4_dport;
}

parser UsidParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(4) usid_blocks;

    state start {
        meta.in_block = false;
        meta.l4_dport = 0;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.dst[127:96]) {
            usid_blocks: mark_block;
            default: after_ipv6;
        }
    }
    state mark_block { meta.in_block = true; transition after_ipv6; }
    state after_ipv6 {
        transition select(hdr.ipv6.nextHdr) {
            PROTO_ROUTING: parse_srh;
            PROTO_IPV6: parse_inner;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_srh {
        pkt.extract(hdr.srh);
        verify(hdr.srh.routingType == ROUTING_SRV6, error.NotSrv6);
        verify(hdr.srh.lastEntry < 4, error.SegmentListTooLong);
        verify(hdr.srh.segmentsLeft <= hdr.srh.lastEntry, error.SegmentsLeftPastList);
        meta.sids_to_parse = hdr.srh.lastEntry + 1;
        transition parse_sid;
    }
    state parse_sid {
        pkt.extract(hdr.sids.next);
        meta.sids_to_parse = meta.sids_to_parse - 1;
        transition select(meta.sids_to_parse) {
            0: after_srh;
            default: parse_sid;
        }
    }
    state after_srh {
        transition select(hdr.srh.nextHdr) {
            PROTO_IPV6: parse_inner;
            PROTO_UDP: parse_udp;
            default: accept;
        }
    }
    state parse_inner { pkt.extract(hdr.inner); transition accept; }
    state parse_udp {
        pkt.extract(hdr.udp);
        meta.l4_dport = hdr.udp.dport;
        transition accept;
    }
}

// Shifts the uSID list after the 32-bit block left by one uSID; the freed
// low 16 bits become the end-of-carrier marker 0.
bit<128> usid_shift(in bit<128> da) {
    return da[127:96] ++ da[79:0] ++ 16w0;
}

// True when the uSID after the active one is the end-of-carrier marker.
bool usid_last(in bit<128> da) {
    return da[79:64] == 0;
}

// Refuses a packet whose hop limit runs out; the lowest hop limit that may
// still be forwarded is a constructor argument.
control HopLimitGuard(inout ipv6_t ip, out bool expired)(bit<8> min_hop) {
    apply {
        expired = false;
        if (ip.hopLimit < min_hop) {
            expired = true;
        } else {
            ip.hopLimit = ip.hopLimit - 1;
        }
    }
}

control UsidControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) sid_hits;
    Counter<bit<32>, bit<8>>(256, PNA_CounterType_t.PACKETS) behavior_count;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) ecmp_hash;
    HopLimitGuard(8w2) hop_guard;
    bool expired = false;

    action to_cpu() { send_to_port(CPU_PORT); }

    // uN: shift and look up again.
    action usid_un() {
        meta.behavior = SidBehavior_t.UN;
        hdr.ipv6.dst = usid_shift(hdr.ipv6.dst);
    }
    // uA: shift and leave on the adjacency's port, whatever the FIB says.
    action usid_ua(PortId_t port, bit<48> nh_mac) {
        meta.behavior = SidBehavior_t.UA;
        hdr.ipv6.dst = usid_shift(hdr.ipv6.dst);
        hdr.ethernet.dst = nh_mac;
        send_to_port(port);
    }
    // uDT6: decapsulate and route on the inner destination.
    action usid_dt6() {
        meta.behavior = SidBehavior_t.END_DT6;
        hdr.ipv6 = hdr.inner;
        hdr.inner.setInvalid();
        hdr.srh.setInvalid();
        hdr.sids[0].setInvalid();
        hdr.sids[1].setInvalid();
        hdr.sids[2].setInvalid();
        hdr.sids[3].setInvalid();
    }

    table my_usid {
        key = {
            hdr.ipv6.dst[127:96]: exact @name("block");
            hdr.ipv6.dst[95:80]:  exact @name("usid");
        }
        actions = { usid_un; usid_ua; usid_dt6; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = sid_hits;
        size = 512;
    }

    action set_nexthop_group(bit<16> base, bit<16> members) {
        meta.nexthop = ecmp_hash.get_hash(base,
            { hdr.ipv6.src, hdr.ipv6.dst, hdr.ipv6.flowLabel }, members);
    }
    action set_nexthop(bit<16> nh) { meta.nexthop = nh; }

    table fib6 {
        key = { hdr.ipv6.dst: lpm; }
        actions = { set_nexthop_group; set_nexthop; to_cpu; }
        default_action = set_nexthop(16w0);
        size = 4096;
    }

    action rewrite(bit<48> smac, bit<48> dmac, PortId_t port) {
        hdr.ethernet.src = smac;
        hdr.ethernet.dst = dmac;
        send_to_port(port);
    }
    table nexthops {
        key = { meta.nexthop: exact; }
        actions = { rewrite; to_cpu; }
        const default_action = to_cpu();
        size = 1024;
    }

    // Traffic to our SIDs that we refuse: masks on the source, ranges on
    // the UDP port.
    table sid_acl {
        key = {
            hdr.ipv6.src:   ternary;
            hdr.ipv6.nextHdr: exact;
            meta.l4_dport:  range;
        }
        actions = { to_cpu; NoAction; }
        const default_action = NoAction();
        const entries = {
            (128w0xfe800000000000000000000000000000 &&& 128w0xffc00000000000000000000000000000,
             PROTO_UDP, 16w0 .. 16w1023) : to_cpu();
            (_, PROTO_UDP, 16w3784 .. 16w3785) : to_cpu();
        }
    }

    table behavior_stats {
        key = { meta.behavior: exact; }
        actions = { NoAction; }
        const default_action = NoAction();
        size = 8;
    }

    apply {
        meta.behavior = SidBehavior_t.NONE;
        meta.nexthop = 0;
        if (!hdr.ipv6.isValid()) {
            to_cpu();
            exit;
        }
        if (meta.in_block) {
            bool last = usid_last(hdr.ipv6.dst);
            switch (my_usid.apply().action_run) {
                usid_un: {
                    if (last && hdr.srh.isValid() && hdr.srh.segmentsLeft > 0) {
                        // Classic End: the next carrier comes from the SRH.
                        meta.behavior = SidBehavior_t.END;
                        hdr.srh.segmentsLeft = hdr.srh.segmentsLeft - 1;
                        if (hdr.srh.segmentsLeft < 4) {
                            hdr.ipv6.dst = hdr.sids[hdr.srh.segmentsLeft].sid;
                        }
                    }
                }
                usid_ua: {
                    hop_guard.apply(hdr.ipv6, expired);
                    if (expired) { to_cpu(); }
                    behavior_count.count((bit<8>) meta.behavior);
                    exit;
                }
                default: { }
            }
            if (sid_acl.apply().hit) { exit; }   // refused: already sent to the CPU
        }
        hop_guard.apply(hdr.ipv6, expired);
        if (expired) {
            to_cpu();
        } else {
            fib6.apply();
            nexthops.apply();
        }
        behavior_count.count((bit<8>) meta.behavior);
        behavior_stats.apply();
    }
}

control UsidDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.srh);
        pkt.emit(hdr.sids);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.udp);
    }
}

PNA_NIC(UsidParser(), UsidControl(), UsidDeparser()) main;
