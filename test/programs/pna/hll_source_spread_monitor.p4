// Estimates, on the NIC of a service's front end, how many distinct
// sources talk to each protected destination, and steers a destination's
// traffic to the scrubbing service while that number is above what the
// destination normally sees (a spread of sources is how a reflection or
// botnet flood shows itself long before any single source is heavy).
//
// Each protected prefix has a bank of 64 HyperLogLog buckets in a
// register. A source address is hashed; the low six bits of the hash pick
// the bucket and the rank of the remaining 26 bits (the position of their
// first 1, found by a ternary table of constant entries) is kept in the
// bucket if it is larger. Buckets carry the epoch (about 17 seconds of the
// timestamp) they were written in, so that a bank starts over by itself;
// a per-bank register counts the buckets filled in the epoch, which is
// the linear-counting estimate for small numbers, and the control plane
// reads the buckets for the full estimate. A bank whose filled count
// reaches the prefix's threshold is in alarm for the rest of the epoch.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;

typedef bit<6>  Bank_t;
typedef bit<6>  Bucket_t;
typedef bit<12> Cell_t;          // bank ++ bucket
typedef bit<8>  Epoch_t;
typedef bit<5>  Rank_t;

const bit<8> EPOCH_SHIFT = 24;

const PortId_t UPLINK = (PortId_t) 32w0;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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
    vlan_t     vlan;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

struct bucket_state_t {
    Epoch_t epoch;
    Rank_t  rank;
}

struct metadata_t {
    bit<128> src;
    bit<128> dst;
    bit<1>   isV6;
    Bank_t   bank;
    bit<8>   threshold;
    PortId_t scrubber;
    PortId_t nextHop;
    bit<26>  upper;
    Bucket_t bucket;
    Rank_t   rank;
    Epoch_t  epoch;
    bool     alarm;
}

parser HllParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.src = (bit<128>) hdr.ipv4.srcAddr;
        meta.dst = (bit<128>) hdr.ipv4.dstAddr;
        meta.isV6 = 0;
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        meta.src = hdr.ipv6.srcAddr;
        meta.dst = hdr.ipv6.dstAddr;
        meta.isV6 = 1;
        transition accept;
    }
}

control HllControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) source_hash;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) protected_traffic;
    Register<bit<13>, Cell_t>(4096) buckets;       // epoch ++ rank
    Register<bit<16>, Bank_t>(64) filled;          // epoch ++ count

    // --- Protected destinations --------------------------------------------
    action protect(Bank_t bank, bit<8> threshold, PortId_t scrubber) {
        protected_traffic.count();
        meta.bank = bank;
        meta.threshold = threshold;
        meta.scrubber = scrubber;
    }
    action unprotected() {
        protected_traffic.count();
    }
    table protected_prefixes {
        key = {
            meta.isV6 : exact @name("is_ipv6");
            meta.dst  : lpm @name("dst");
        }
        actions = { protect; unprotected; }
        const default_action = unprotected();
        pna_direct_counter = protected_traffic;
        size = 64;
    }

    // --- Rank of the hash's upper bits ----------------------------------
    action set_rank(Rank_t rank) {
        meta.rank = rank;
    }
    table rank_of {
        key = { meta.upper : ternary @name("upper_bits"); }
        actions = { set_rank; }
        const default_action = set_rank(0);
        // One leading-zero count per entry; the patterns do not overlap.
        const entries = {
            26w0x2000000 &&& 26w0x2000000 : set_rank(1);
            26w0x1000000 &&& 26w0x3000000 : set_rank(2);
            26w0x0800000 &&& 26w0x3800000 : set_rank(3);
            26w0x0400000 &&& 26w0x3c00000 : set_rank(4);
            26w0x0200000 &&& 26w0x3e00000 : set_rank(5);
            26w0x0100000 &&& 26w0x3f00000 : set_rank(6);
            26w0x0080000 &&& 26w0x3f80000 : set_rank(7);
            26w0x0040000 &&& 26w0x3fc0000 : set_rank(8);
            26w0x0020000 &&& 26w0x3fe0000 : set_rank(9);
            26w0x0010000 &&& 26w0x3ff0000 : set_rank(10);
            26w0x0008000 &&& 26w0x3ff8000 : set_rank(11);
            26w0x0004000 &&& 26w0x3ffc000 : set_rank(12);
            26w0x0002000 &&& 26w0x3ffe000 : set_rank(13);
            26w0x0001000 &&& 26w0x3fff000 : set_rank(14);
            26w0x0000800 &&& 26w0x3fff800 : set_rank(15);
            26w0x0000400 &&& 26w0x3fffc00 : set_rank(16);
            26w0x0000200 &&& 26w0x3fffe00 : set_rank(17);
            26w0x0000100 &&& 26w0x3ffff00 : set_rank(18);
            26w0x0000080 &&& 26w0x3ffff80 : set_rank(19);
            26w0x0000040 &&& 26w0x3ffffc0 : set_rank(20);
            26w0x0000020 &&& 26w0x3ffffe0 : set_rank(21);
            26w0x0000010 &&& 26w0x3fffff0 : set_rank(22);
            26w0x0000008 &&& 26w0x3fffff8 : set_rank(23);
            26w0x0000004 &&& 26w0x3fffffc : set_rank(24);
            26w0x0000002 &&& 26w0x3fffffe : set_rank(25);
            26w0x0000001 &&& 26w0x3ffffff : set_rank(26);
            26w0x0000000 &&& 26w0x3ffffff : set_rank(27);
        }
        size = 32;
    }

    // --- Forwarding -----------------------------------------------------
    action forward(PortId_t port) {
        meta.nextHop = port;
    }
    action to_host() {
        meta.nextHop = HOST_VPORT;
    }
    table forwarding {
        key = { istd.input_port : exact @name("in_port"); }
        actions = { forward; to_host; }
        const default_action = to_host();
        size = 64;
    }

    // Keeps the larger rank in the source's bucket, and counts the bucket
    // as filled when it is the first time in this epoch.
    action observe() {
        Cell_t cell = meta.bank ++ meta.bucket;
        bit<13> old = buckets.read(cell);
        bit<16> bank_state = filled.read(meta.bank);
        bool fresh = old[12:5] != meta.epoch;
        Rank_t kept = fresh ? 5w0 : old[4:0];
        buckets.write(cell, meta.epoch ++ (meta.rank > kept ? meta.rank : kept));
        bit<8> count = bank_state[15:8] == meta.epoch ? bank_state[7:0] : 8w0;
        // A bucket takes rank 1 or more, so a fresh one is always filled.
        count = count |+| (fresh ? 8w1 : 8w0);
        filled.write(meta.bank, meta.epoch ++ count);
        meta.alarm = count >= meta.threshold;
    }

    apply {
        forwarding.apply();
        send_to_port(meta.nextHop);
        if (istd.input_port != UPLINK) {
            return;
        }
        if (!hdr.ipv4.isValid() && !hdr.ipv6.isValid()) {
            return;
        }
        if (!protected_prefixes.apply().hit) {
            return;
        }
        meta.epoch = (Epoch_t) ((bit<64>) istd.timestamp >> EPOCH_SHIFT);
        bit<32> h = source_hash.get_hash(meta.src);
        meta.bucket = h[5:0];
        meta.upper = h[31:6];
        rank_of.apply();
        observe();
        if (meta.alarm) {
            send_to_port(meta.scrubber);
        }
    }
}

control HllDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(HllParser(), HllControl(), HllDeparser()) main;
