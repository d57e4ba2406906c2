// A telemetry sampler on the PNA NIC. IPv4 and IPv6 packets (a header
// union behind a sub-parser) are sampled per traffic profile: the profile
// table gives a sampling threshold that a random draw is compared with,
// and a sampled packet is reported to the controller as a digest whose
// record nests the flow key. Inter-arrival gaps are kept per flow bucket
// in a register; their signed drift from the profile's expected gap is
// folded into a jitter estimate with arithmetic shifts. A generic control
// of the last clock value seen is instantiated for the packet time and
// the byte count, each with its own width. Long gaps or a large drift raise an alarm digest.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<32> BUCKETS = 1024;
// One unit of the sampling threshold is 1/65536 of the packets.
const bit<16> SAMPLE_ALL = 16w0xffff;

enum bit<8> Profile_t {
    UNKNOWN = 0,
    WEB     = 1,
    STORAGE = 2,
    VIDEO   = 3
}

enum bit<2> Alarm_t {
    NONE  = 0,
    GAP   = 1,
    DRIFT = 2
}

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
    bit<8>  tos;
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

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlan;
    ip_t       ip;
    ports_t    ports;
}

struct flow_key_t {
    bit<32> src;
    bit<32> dst;
    bit<8>  proto;
    bit<16> dport;
}

struct sample_t {
    flow_key_t key;
    Profile_t  profile;
    bit<16>    length;
    PortId_t   port;
}

struct alarm_report_t {
    flow_key_t key;
    Alarm_t    kind;
    bit<32>    gap;
    int<32>    drift;
}

struct gap_state_t {
    bit<32> bucket;
    bit<32> gap;
    int<32> drift;
}

struct metadata_t {
    flow_key_t  key;
    Profile_t   profile;
    bit<16>     threshold;
    bit<32>     expectedGap;
    gap_state_t pkt;
    gap_state_t bytes;
    Alarm_t     alarm;
    bit<16>     vlanDepth;
}

// The lower 32 bits of an address of either family, with the upper part
// folded in so that IPv6 flows spread over the buckets too.
bit<32> fold128(in bit<128> a) {
    return a[31:0] ^ a[63:32] ^ a[95:64] ^ a[127:96];
}

parser IpParser(packet_in pkt, in bit<16> etherType, out ip_t ip,
                inout flow_key_t key) {
    state start {
        transition select(etherType) {
            ETHERTYPE_IPV4: parse_v4;
            ETHERTYPE_IPV6: parse_v6;
            default: accept;
        }
    }
    state parse_v4 {
        pkt.extract(ip.v4);
        key.src = ip.v4.srcAddr;
        key.dst = ip.v4.dstAddr;
        key.proto = ip.v4.protocol;
        transition accept;
    }
    state parse_v6 {
        pkt.extract(ip.v6);
        key.src = fold128(ip.v6.srcAddr);
        key.dst = fold128(ip.v6.dstAddr);
        key.proto = ip.v6.nextHdr;
        transition accept;
    }
}

parser SamplerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    IpParser() ip_parser;
    bit<16> etherType;

    state start {
        meta.key.dport = 0;
        pkt.extract(hdr.ethernet);
        etherType = hdr.ethernet.etherType;
        transition select(etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            default: parse_ip;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        etherType = hdr.vlan.last.etherType;
        transition select(etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            default: parse_ip;
        }
    }
    state parse_ip {
        ip_parser.apply(pkt, etherType, hdr.ip, meta.key);
        transition select(meta.key.proto) {
            6: parse_ports;
            17: parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        meta.key.dport = hdr.ports.dstPort;
        transition accept;
    }
}

// Keeps the last value of an event clock per bucket: gives the one stored
// before and stores the new one. W is the clock's type.
control LastSeen<W>(in bit<32> bucket, in W now, out W prev)(bit<32> cells) {
    Register<W, bit<32>>(cells) last_seen;

    apply {
        prev = last_seen.read(bucket);
        last_seen.write(bucket, now);
    }
}

// The gap since the last event and its signed drift from the expected gap.
void gap_of(in bit<32> bucket, in bit<32> gap, in bit<32> expected,
            out gap_state_t state) {
    state.bucket = bucket;
    state.gap = gap;
    state.drift = (int<32>)gap - (int<32>)expected;
}

control SamplerControl(inout headers_t hdr, inout metadata_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    Random<bit<16>>(16w0, 16w0xfffe) draw;
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) bucket_hash;
    Digest<sample_t>() samples;
    Digest<alarm_report_t>() alarms;
    LastSeen<bit<32>>(BUCKETS) pkt_clock;
    LastSeen<bit<48>>(BUCKETS) byte_mark;
    Register<bit<32>, bit<32>>(BUCKETS) byte_clock;
    Register<int<32>, bit<32>>(BUCKETS) jitter;
    Counter<bit<64>, bit<8>>(4, PNA_CounterType_t.PACKETS) per_profile;

    action set_profile(Profile_t p, bit<16> threshold, bit<32> gap) {
        meta.profile = p;
        meta.threshold = threshold;
        meta.expectedGap = gap;
    }
    action unprofiled() {
        meta.profile = Profile_t.UNKNOWN;
        meta.threshold = 0;
        meta.expectedGap = 32w0xffffffff;
    }
    table profiles {
        key = {
            meta.key.proto : exact @name("proto");
            meta.key.dport : range @name("dport");
            meta.key.dst   : ternary @name("dst");
        }
        actions = { set_profile; unprofiled; }
        const default_action = unprofiled();
        entries = {
            priority = 30: (8w6, 16w80 .. 16w80, _) : set_profile(Profile_t.WEB, 16w0x0100, 32w1000);
            priority = 25: (8w6, 16w443 .. 16w443, _) : set_profile(Profile_t.WEB, 16w0x0100, 32w1000);
            priority = 20: (8w6, 16w3260 .. 16w3260, 32w0x0a000000 &&& 32w0xff000000) : set_profile(Profile_t.STORAGE, 16w0x0010, 32w100);
            priority = 10: (8w17, 16w5004 .. 16w5005, _) : set_profile(Profile_t.VIDEO, SAMPLE_ALL, 32w20000);
        }
        size = 64;
    }

    action report() {
        samples.pack({meta.key, meta.profile, hdr.ip.v4.totalLen, istd.input_port});
    }
    action skip() {}
    table sampling {
        key = { meta.profile : exact @name("profile"); }
        actions = { report; skip; }
        const default_action = skip();
        size = 8;
    }

    apply {
        if (!hdr.ip.v4.isValid() && !hdr.ip.v6.isValid()) {
            exit;
        }
        meta.vlanDepth = hdr.vlan[0].isValid() ? (hdr.vlan[1].isValid() ? 16w2 : 16w1) : 16w0;
        profiles.apply();
        per_profile.count((bit<8>)meta.profile);

        bit<32> bucket = bucket_hash.get_hash(32w0, meta.key, BUCKETS);
        bit<16> len = hdr.ip.v4.isValid() ? hdr.ip.v4.totalLen : hdr.ip.v6.payloadLen + 40;

        // Packet time is the NIC's timestamp in microseconds; byte time
        // is a running byte count per bucket, so its gaps are in bytes.
        bit<32> usec = (bit<32>)((bit<64>)istd.timestamp >> 10);
        bit<32> prevUsec;
        pkt_clock.apply(bucket, usec, prevUsec);
        gap_of(bucket, usec - prevUsec, meta.expectedGap, meta.pkt);
        bit<32> clock = byte_clock.read(bucket) + (bit<32>)len;
        byte_clock.write(bucket, clock);
        bit<48> prevMark;
        byte_mark.apply(bucket, 16w0 ++ clock, prevMark);
        gap_of(bucket, clock - prevMark[31:0], meta.expectedGap, meta.bytes);

        // Jitter as an exponential average: j += (|d| - j) / 16.
        int<32> d = meta.pkt.drift < 0 ? -meta.pkt.drift : meta.pkt.drift;
        int<32> j = jitter.read(bucket);
        j = j + ((d - j) >> 4);
        jitter.write(bucket, j);

        if (meta.pkt.gap > (meta.expectedGap << 3)) {
            meta.alarm = Alarm_t.GAP;
        } else if (j > 32s50000 || meta.bytes.drift < -32s1000000) {
            meta.alarm = Alarm_t.DRIFT;
        } else {
            meta.alarm = Alarm_t.NONE;
        }

        switch (meta.alarm) {
            Alarm_t.GAP:
            Alarm_t.DRIFT: {
                alarms.pack({meta.key, meta.alarm, meta.pkt.gap, meta.pkt.drift});
            }
            default: {}
        }

        if (meta.threshold != 0 && draw.read() <= meta.threshold) {
            sampling.apply();
        }
        ostd.class_of_service = (ClassOfService_t)(bit<8>)(meta.profile == Profile_t.VIDEO ? 3w5 : 3w0);
        send_to_port((PortId_t)((bit<32>)istd.input_port ^ 32w1));
    }
}

control SamplerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(SamplerParser(), SamplerControl(), SamplerDeparser()) main;
