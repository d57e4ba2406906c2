// A per-subscriber token-bucket policer on a broadband access NIC.
// Subscribers arrive double-tagged (service and customer VLAN, a header
// stack read in a loop); the tags and the port name the subscriber, whose
// plan gives a rate and a burst. Each subscriber's bucket lives in two
// registers: the tokens (signed: a bucket may run into debt down to minus
// the burst) and the time of its last refill. A packet within the rate
// passes as it is; one over the rate but within the debt passes re-marked
// to a lower class (with the IPv4 checksum updated); one beyond the debt is
// dropped. Packets of a subscriber with no plan go to the host, which
// authenticates them. Every verdict is counted per plan.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<6>  DSCP_LOWER = 8;     // CS1, the scavenger class
const PortId_t HOST_VPORT = (PortId_t)32w0x100;
const PortId_t UPLINK = (PortId_t)32w0;

typedef bit<14> Subscriber_t;
const bit<32> SUBSCRIBERS = 16384;

enum bit<2> Verdict_t {
    CONFORM = 0,
    EXCEED  = 1,
    VIOLATE = 2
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

struct headers_t {
    ethernet_t ethernet;
    vlan_t[2]  vlans;
    ipv4_t     ipv4;
}

struct plan_t {
    bit<16> bytesPerMs;     // the rate
    int<32> burst;          // bytes
}

struct metadata_t {
    Subscriber_t sub;
    plan_t       plan;
    Verdict_t    verdict;
    bit<6>       dscpIn;
}

// The credit for the time since the last refill: the NIC's clock counts
// microseconds, a millisecond is taken as 1024 of them. A long idle time
// gives at most the burst anyway, so the product is cut to 32 bits,
// saturating.
int<32> credit(in bit<32> elapsedUs, in bit<16> bytesPerMs) {
    bit<64> product = (bit<64>)(elapsedUs >> 10) * (bit<64>)bytesPerMs;
    bit<32> capped = product > 0x7fffffff ? 32w0x7fffffff : product[31:0];
    return (int<32>)capped;
}

int<32> smaller(in int<32> a, in int<32> b) {
    return a < b ? a : b;
}

parser ShaperParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_QINQ: parse_vlan;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlans.next);
        transition select(hdr.vlans.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        meta.dscpIn = hdr.ipv4.dscp;
        transition accept;
    }
}

control ShaperControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Register<int<32>, Subscriber_t>(SUBSCRIBERS) tokens;
    Register<bit<32>, Subscriber_t>(SUBSCRIBERS) last_refill;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) verdicts;

    action to_host() {
        send_to_port(HOST_VPORT);
    }
    action subscriber(Subscriber_t sub, bit<16> bytesPerMs, bit<32> burst) {
        meta.sub = sub;
        meta.plan = { bytesPerMs, (int<32>)burst };
    }
    table subscribers {
        key = {
            istd.input_port  : exact @name("port");
            hdr.vlans[0].vid : exact @name("s_vlan");
            hdr.vlans[1].vid : exact @name("c_vlan");
        }
        actions = { subscriber; @defaultonly to_host; }
        const default_action = to_host();
        size = SUBSCRIBERS;
    }

    action pass() {
        send_to_port(UPLINK);
    }
    action remark() {
        hdr.ipv4.dscp = DSCP_LOWER;
        send_to_port(UPLINK);
    }
    action drop() {
        drop_packet();
    }
    table enforce {
        key = {
            meta.verdict         : ternary @name("verdict");
            meta.plan.bytesPerMs : ternary @name("rate");
        }
        actions = { pass; remark; drop; }
        // A plan of rate 0 is unlimited.
        const entries = {
            (Verdict_t.CONFORM, _) : pass();
            (_, 0)                 : pass();
            (Verdict_t.EXCEED, _)  : remark();
            (Verdict_t.VIOLATE, _) : drop();
        }
        const default_action = drop();
        pna_direct_counter = verdicts;
    }

    apply {
        if (!hdr.vlans[1].isValid() || !hdr.ipv4.isValid()) {
            to_host();
            return;
        }
        if (!subscribers.apply().hit) {
            return;
        }

        bit<32> now = (bit<32>)((bit<64>)istd.timestamp);
        bit<32> then = last_refill.read(meta.sub);
        last_refill.write(meta.sub, now);
        int<32> level = tokens.read(meta.sub);
        // Refill, up to the burst; then take the packet's bytes. The sums
        // saturate rather than wrap, whatever the registers held.
        level = smaller(level |+| credit(now - then, meta.plan.bytesPerMs), meta.plan.burst);
        level = level |-| (int<32>)(bit<32>)hdr.ipv4.totalLen;

        if (level >= 0) {
            meta.verdict = Verdict_t.CONFORM;
        } else if (level >= -meta.plan.burst) {
            meta.verdict = Verdict_t.EXCEED;
        } else {
            meta.verdict = Verdict_t.VIOLATE;
            // A dropped packet does not deepen the debt.
            level = level |+| (int<32>)(bit<32>)hdr.ipv4.totalLen;
        }
        tokens.write(meta.sub, level);
        enforce.apply();
    }
}

control ShaperDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_sum;
    apply {
        // Only the DSCP may have changed: its 16-bit word (with the
        // version, length and ECN) goes out of the sum and back in.
        ip_sum.set_state(~hdr.ipv4.hdrChecksum);
        ip_sum.subtract({hdr.ipv4.version, hdr.ipv4.ihl, meta.dscpIn, hdr.ipv4.ecn});
        ip_sum.add({hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn});
        hdr.ipv4.hdrChecksum = ip_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlans);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(ShaperParser(), ShaperControl(), ShaperDeparser()) main;
