// An in-network key-value cache on a v1model switch, after the NetCache
// design. Requests ride in UDP to the cache port. A GET whose key the
// control plane has cached (an exact table from the 64-bit key to a slot)
// is answered by the switch: the value is read from a register array, the
// packet is turned around (addresses and ports swapped) and sent back out
// of its ingress port. A PUT or DELETE of a cached key invalidates the
// slot, and the server's reply that carries the new value fills it again.
// Misses go on to the storage server; their keys are counted in a
// count-min sketch of two hashed register rows, and a key whose estimate
// passes the threshold is reported once to the control plane (a Bloom
// filter remembers the reported keys) so that it may cache it. Per-slot
// hit counts live in a direct counter of the lookup table.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> NC_PORT = 8888;

const bit<8> OP_GET = 1;
const bit<8> OP_PUT = 2;
const bit<8> OP_DELETE = 3;
const bit<8> OP_GET_REPLY = 4;
const bit<8> OP_PUT_REPLY = 5;

const bit<32> HOT_THRESHOLD = 128;

typedef bit<10> slot_t;

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
    bit<16> total_len;
    bit<16> identification;
    bit<3>  flags;
    bit<13> frag_offset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdr_checksum;
    bit<32> src;
    bit<32> dst;
}

header udp_h {
    bit<16> src_port;
    bit<16> dst_port;
    bit<16> length;
    bit<16> checksum;
}

header netcache_h {
    bit<8>  op;
    bit<32> seq;
    bit<64> key;
}

header value_h {
    bit<128> value;
}

struct headers_t {
    ethernet_h ethernet;
    ipv4_h     ipv4;
    udp_h      udp;
    netcache_h nc;
    value_h    value;
}

struct metadata_t {
    slot_t  slot;
    bool    cached;
    bit<1>  slot_valid;
    bit<32> est0;
    bit<32> est1;
    bit<1>  reported;
}

struct hot_key_t {
    bit<64> key;
    bit<32> estimate;
}

parser NcParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                inout standard_metadata_t std_meta) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.frag_offset, hdr.ipv4.protocol) {
            (5, 0, PROTO_UDP): parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dst_port, hdr.udp.src_port) {
            (NC_PORT, _): parse_netcache;
            (_, NC_PORT): parse_netcache;
            default: accept;
        }
    }
    state parse_netcache {
        pkt.extract(hdr.nc);
        transition select(hdr.nc.op) {
            OP_PUT: parse_value;
            OP_GET_REPLY: parse_value;
            OP_PUT_REPLY: parse_value;
            default: accept;
        }
    }
    state parse_value {
        pkt.extract(hdr.value);
        transition accept;
    }
}

control NcVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.total_len,
              hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.hdr_checksum, HashAlgorithm.csum16);
    }
}

control NcIngress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t std_meta) {
    register<bit<128>, slot_t>(1024) values;
    register<bit<1>, slot_t>(1024) valid_slots;
    register<bit<32>, bit<12>>(4096) sketch0;
    register<bit<32>, bit<12>>(4096) sketch1;
    register<bit<1>, bit<14>>(16384) reported;
    direct_counter(CounterType.packets) cache_hits;

    action hit(slot_t slot) {
        meta.slot = slot;
        meta.cached = true;
        cache_hits.count();
    }
    action miss() {
        meta.cached = false;
        cache_hits.count();
    }
    table cache {
        key = { hdr.nc.key: exact; }
        actions = { hit; miss; }
        const default_action = miss();
        counters = cache_hits;
        size = 1024;
    }

    action reply_from_cache() {
        values.read(hdr.value.value, meta.slot);
        hdr.value.setValid();
        hdr.nc.op = OP_GET_REPLY;
        bit<48> mac = hdr.ethernet.dst;
        hdr.ethernet.dst = hdr.ethernet.src;
        hdr.ethernet.src = mac;
        bit<32> ip = hdr.ipv4.dst;
        hdr.ipv4.dst = hdr.ipv4.src;
        hdr.ipv4.src = ip;
        bit<16> port = hdr.udp.dst_port;
        hdr.udp.dst_port = hdr.udp.src_port;
        hdr.udp.src_port = port;
        hdr.udp.checksum = 0;
        hdr.ipv4.total_len = hdr.ipv4.total_len + 16;
        hdr.udp.length = hdr.udp.length + 16;
        std_meta.egress_spec = std_meta.ingress_port;
    }

    action set_egress(bit<9> port) {
        std_meta.egress_spec = port;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
    action drop() {
        mark_to_drop(std_meta);
    }
    table ipv4_route {
        key = { hdr.ipv4.dst: lpm; }
        actions = { set_egress; drop; }
        const default_action = drop();
        size = 1024;
    }

    apply {
        if (!hdr.ipv4.isValid()) {
            drop();
            return;
        }
        if (hdr.nc.isValid()) {
            cache.apply();
            if (meta.cached) {
                valid_slots.read(meta.slot_valid, meta.slot);
                if (hdr.nc.op == OP_GET && meta.slot_valid == 1) {
                    reply_from_cache();
                    return;
                }
                if (hdr.nc.op == OP_PUT || hdr.nc.op == OP_DELETE) {
                    valid_slots.write(meta.slot, 0);
                } else if (hdr.nc.op == OP_PUT_REPLY || hdr.nc.op == OP_GET_REPLY) {
                    values.write(meta.slot, hdr.value.value);
                    valid_slots.write(meta.slot, 1);
                }
            } else if (hdr.nc.op == OP_GET) {
                bit<12> i0;
                bit<12> i1;
                hash(i0, HashAlgorithm.crc32, 12w0, { hdr.nc.key }, 32w4096);
                hash(i1, HashAlgorithm.crc16, 12w0, { hdr.nc.key }, 32w4096);
                sketch0.read(meta.est0, i0);
                sketch1.read(meta.est1, i1);
                meta.est0 = meta.est0 + 1;
                meta.est1 = meta.est1 + 1;
                sketch0.write(i0, meta.est0);
                sketch1.write(i1, meta.est1);
                bit<32> estimate = meta.est0 < meta.est1 ? meta.est0 : meta.est1;
                if (estimate > HOT_THRESHOLD) {
                    bit<14> b;
                    hash(b, HashAlgorithm.identity, 14w0, { hdr.nc.key[13:0] }, 32w16384);
                    reported.read(meta.reported, b);
                    if (meta.reported == 0) {
                        reported.write(b, 1);
                        digest<hot_key_t>(1, { hdr.nc.key, estimate });
                    }
                }
            }
        }
        ipv4_route.apply();
    }
}

control NcEgress(inout headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t std_meta) {
    apply { }
}

control NcCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.diffserv, hdr.ipv4.total_len,
              hdr.ipv4.identification, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.hdr_checksum, HashAlgorithm.csum16);
    }
}

control NcDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.nc);
        pkt.emit(hdr.value);
    }
}

V1Switch(NcParser(), NcVerify(), NcIngress(), NcEgress(), NcCompute(), NcDeparser()) main;
