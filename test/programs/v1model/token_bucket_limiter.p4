// A per-tenant rate limiter on a v1model switch. Each tenant (found from
// the ingress port and VLAN) has a token bucket kept in registers: the
// tokens left and the time of the last refill. A packet refills the
// bucket by the elapsed time times the tenant's rate, capped at the burst
// size, and then takes its length in bytes out of it; a packet that finds
// too few tokens is dropped, or, for tenants in marking mode, sent on with
// ECN congestion marked when the flow is ECN-capable. An aggregate meter
// per uplink caps the sum of all tenants, and a small per-tenant deficit
// (a signed register) remembers how far over its rate a tenant went, for
// the control plane. The limiter runs in ingress for upstream traffic and
// is applied a second time, as a separate instance, in egress for
// downstream traffic.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

typedef bit<10> tenant_t;
typedef bit<32> tokens_t;

enum bit<2> Mode {
    OFF  = 0,
    DROP = 1,
    MARK = 2
}

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header vlan_h {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<6>  dscp;
    bit<2>  ecn;
    bit<16> total_len;
    bit<16> id;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> src;
    bit<32> dst;
}

struct headers_t {
    ethernet_h ethernet;
    vlan_h     vlan;
    ipv4_h     ipv4;
}

struct bucket_config_t {
    Mode     mode;
    bit<16>  rate;       // bytes per microsecond, in 1/256 units
    tokens_t burst;
}

struct metadata_t {
    tenant_t        up_tenant;
    tenant_t        down_tenant;
    bucket_config_t up;
    bucket_config_t down;
    bit<2>          aggregate_color;
    bool            over;
}

bit<32> min32(in bit<32> a, in bit<32> b) {
    return a < b ? a : b;
}

// Refills by elapsed * rate / 256, without letting the product overflow:
// a long idle time fills the bucket anyway.
bit<32> refill(in bit<32> tokens, in bit<48> elapsed, in bit<16> rate, in bit<32> burst) {
    if (elapsed > 0xffffff) {
        return burst;
    }
    bit<48> added = (elapsed * (bit<48>)rate) >> 8;
    return min32(burst, (bit<32>)min32((bit<32>)added, burst) |+| tokens);
}

parser LimiterParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                     inout standard_metadata_t sm) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.ether_type) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

control LimiterVerify(inout headers_t hdr, inout metadata_t meta) {
    apply { }
}

// One bucket per tenant; the same control limits both directions.
control TokenBucket(in tenant_t tenant, in bucket_config_t cfg, in bit<48> now,
                    in bit<32> length, out bool over) {
    register<tokens_t, tenant_t>(1024) tokens;
    register<bit<48>, tenant_t>(1024) last_refill;
    register<int<32>, tenant_t>(1024) deficit;

    apply {
        over = false;
        if (cfg.mode == Mode.OFF) {
            return;
        }
        tokens_t have;
        bit<48> last;
        tokens.read(have, tenant);
        last_refill.read(last, tenant);
        have = refill(have, now - last, cfg.rate, cfg.burst);
        last_refill.write(tenant, now);
        if (have >= length) {
            tokens.write(tenant, have - length);
        } else {
            tokens.write(tenant, 0);
            over = true;
            int<32> owed;
            deficit.read(owed, tenant);
            deficit.write(tenant, owed |+| (int<32>)(length - have));
        }
    }
}

control LimiterIngress(inout headers_t hdr, inout metadata_t meta,
                       inout standard_metadata_t sm) {
    TokenBucket() upstream;
    meter<bit<9>>(512, MeterType.bytes) uplink_meter;

    action drop() {
        mark_to_drop(sm);
    }

    action set_tenant(tenant_t tenant, Mode mode, bit<16> rate, tokens_t burst) {
        meta.up_tenant = tenant;
        meta.up = { mode, rate, burst };
    }

    table tenants {
        key = {
            sm.ingress_port: exact;
            hdr.vlan.vid: exact;
        }
        actions = { set_tenant; drop; }
        default_action = drop();
        size = 1024;
    }

    action forward(bit<9> port, tenant_t down_tenant, Mode mode, bit<16> rate,
                   tokens_t burst) {
        sm.egress_spec = port;
        meta.down_tenant = down_tenant;
        meta.down.mode = mode;
        meta.down.rate = rate;
        meta.down.burst = burst;
    }

    table l2 {
        key = {
            hdr.vlan.vid: exact;
            hdr.ethernet.dst: exact;
        }
        actions = { forward; drop; }
        default_action = drop();
        size = 4096;
    }

    apply {
        if (!tenants.apply().hit) {
            return;
        }
        upstream.apply(meta.up_tenant, meta.up, sm.ingress_global_timestamp,
                       sm.packet_length, meta.over);
        if (meta.over) {
            if (meta.up.mode == Mode.MARK && hdr.ipv4.isValid() && hdr.ipv4.ecn != 0) {
                hdr.ipv4.ecn = 3;
            } else {
                drop();
                return;
            }
        }
        l2.apply();
        uplink_meter.execute_meter(sm.egress_spec, meta.aggregate_color);
        if (meta.aggregate_color == 2) {
            drop();
        }
    }
}

control LimiterEgress(inout headers_t hdr, inout metadata_t meta,
                      inout standard_metadata_t sm) {
    TokenBucket() downstream;

    apply {
        bool over;
        downstream.apply(meta.down_tenant, meta.down, sm.egress_global_timestamp,
                         sm.packet_length, over);
        if (over) {
            if (meta.down.mode == Mode.MARK && hdr.ipv4.isValid() && hdr.ipv4.ecn != 0) {
                hdr.ipv4.ecn = 3;
            } else {
                mark_to_drop(sm);
            }
        }
    }
}

control LimiterCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
              hdr.ipv4.total_len, hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset,
              hdr.ipv4.ttl, hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

control LimiterDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

V1Switch(LimiterParser(), LimiterVerify(), LimiterIngress(), LimiterEgress(),
         LimiterCompute(), LimiterDeparser()) main;
