// Per-source token buckets for the packets that are cheap to send and dear
// to answer: TCP SYNs and ICMP echo requests. Each kind has its own bucket
// block (cells picked by a hash of the source, refill rate and burst given
// as constructor arguments), kept in registers and refilled from the
// packet's timestamp. SYNs over their rate are dropped; pings over theirs
// go to the slow path on the host.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ipv4_addr_t;

enum bit<16> ether_type_t { IPV4 = 0x0800 }

enum bit<2> kind_t { OTHER = 0, SYN = 1, PING = 2 }

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> total_len;
    bit<16> ident; bit<3> flags; bit<13> frag_offset;
    bit<8> ttl; bit<8> protocol; bit<16> checksum;
    ipv4_addr_t src; ipv4_addr_t dst;
}
header l4_head_t { bit<16> w0; bit<16> w1; bit<32> w2; bit<32> w3; bit<8> w4; bit<8> tcp_flags; }

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    l4_head_t  l4;
}

struct bucket_state_t {
    bit<32> tokens;
    bit<32> last_refill;
}

struct meta_t {
    kind_t kind;
    bool   allowed;
}

const PortId_t UPLINK = (PortId_t) 1;
const PortId_t SLOW_PATH = (PortId_t) 0;

parser BucketParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag_offset, hdr.ipv4.protocol) {
            (5, 0, 1): l4;
            (5, 0, 6): l4;
            default: accept;
        }
    }
    state l4 { pkt.extract(hdr.l4); transition accept; }
}

// Tokens after `elapsed` microseconds at one token per 2^shift of them.
bit<32> refilled(in bucket_state_t s, in bit<32> now, in bit<5> shift, in bit<32> burst,
                 out bool advanced) {
    bit<32> earned = (now - s.last_refill) >> shift;
    advanced = earned != 0;
    bit<32> sum = s.tokens + earned;
    // The sum wraps only when earned is huge: the bucket is full either way.
    return sum > burst || sum < s.tokens ? burst : sum;
}

control TokenBucket(in ipv4_addr_t source, in bit<32> now, out bool allow)
                   (bit<32> cells, bit<5> shift, bit<32> burst) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) pick;
    Register<bit<32>, bit<16>>(cells) tokens;
    Register<bit<32>, bit<16>>(cells) last_refill;
    apply {
        bit<16> cell = pick.get_hash(16w0, { source }, (bit<16>) cells);
        bucket_state_t s = { tokens.read(cell), last_refill.read(cell) };
        bool advanced;
        bit<32> available;
        if (s.last_refill == 0) {
            // A source not seen yet starts with a full bucket.
            available = burst;
            advanced = true;
        } else {
            available = refilled(s, now, shift, burst, advanced);
        }
        allow = available != 0;
        tokens.write(cell, allow ? available - 1 : available);
        if (advanced) {
            last_refill.write(cell, now);
        }
    }
}

control BucketControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    TokenBucket(1024, 10, 3) syn_bucket;    // about one SYN per millisecond, bursts of 3
    TokenBucket(256, 14, 2) ping_bucket;    // about 60 pings a second, bursts of 2
    Counter<bit<32>, bit<2>>(4, PNA_CounterType_t.PACKETS) refused;

    action classify(kind_t k) { meta.kind = k; }
    table kinds {
        key = {
            hdr.ipv4.protocol : exact @name("proto");
            hdr.l4.w0         : ternary @name("icmp_type_code");
            hdr.l4.tcp_flags  : ternary @name("tcp_flags");
        }
        actions = { classify; }
        const default_action = classify(kind_t.OTHER);
        const entries = {
            (1, 0x0800 &&& 0xff00, _)  : classify(kind_t.PING);
            (6, _, 0x02 &&& 0x12)      : classify(kind_t.SYN);
        }
    }

    apply {
        bit<32> now = (bit<32>) (bit<64>) istd.timestamp;
        meta.allowed = true;
        send_to_port(UPLINK);
        if (hdr.l4.isValid()) {
            kinds.apply();
            switch (meta.kind) {
                kind_t.SYN:  { syn_bucket.apply(hdr.ipv4.src, now, meta.allowed); }
                kind_t.PING: { ping_bucket.apply(hdr.ipv4.src, now, meta.allowed); }
            }
        }
        if (!meta.allowed) {
            refused.count((bit<2>) meta.kind);
            if (meta.kind == kind_t.SYN) {
                drop_packet();
            } else {
                send_to_port(SLOW_PATH);
            }
        }
    }
}

control BucketDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.l4);
    }
}

PNA_NIC(BucketParser(), BucketControl(), BucketDeparser()) main;
