// Resilient ECMP with per-bucket activity tracking on the PNA NIC.
//
// A route points at an ECMP group. Each group has 64 buckets; the flow's hash
// picks a bucket and a bucket table, written by the control plane, maps
// (group, bucket) to a member. When a member leaves, only its buckets are
// rewritten, so the other flows keep their paths. To let the control plane
// move buckets only when they are idle, the NIC records in a register the
// time each bucket last carried a packet, and counts packets per bucket in a
// second register. Each member also has a byte meter: traffic above its rate
// is marked Congestion Experienced when it is ECN-capable. Which fields feed
// the hash depends on the protocol and port range (const range entries):
// fragments and non-TCP/UDP traffic hash on addresses only. The IPv4 header
// checksum is recomputed in the deparser.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<10> GroupId_t;
typedef bit<6>  Bucket_t;
typedef bit<8>  MemberId_t;

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const bit<2>  ECN_NOT_ECT = 0;
const bit<2>  ECN_CE = 3;
const bit<32> NUM_BUCKETS = 64;
const PortId_t HOST_VPORT = (PortId_t) 32w0x100;

header ethernet_t { mac_t dst; mac_t src; bit<16> etherType; }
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
    ip4_t   src;
    ip4_t   dst;
}
header l4_ports_t { bit<16> sport; bit<16> dport; }

struct headers_t {
    ethernet_t eth;
    ipv4_t     ipv4;
    l4_ports_t ports;
}

struct flow_key_t {
    ip4_t   src;
    ip4_t   dst;
    bit<8>  proto;
    bit<16> sport;
    bit<16> dport;
}

struct meta_t {
    GroupId_t  group;
    Bucket_t   bucket;
    MemberId_t member;
    flow_key_t key;
}

parser EcmpParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        // Ports only in first fragments (offset 0) without options.
        transition select(hdr.ipv4.ihl, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, PROTO_TCP): parse_ports;
            (5, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

control EcmpControl(inout headers_t hdr, inout meta_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) bucket_hash;
    Register<bit<32>, bit<16>>(65536) bucket_last_seen;
    Register<bit<32>, bit<16>>(65536) bucket_packets;
    Meter<MemberId_t>(256, PNA_MeterType_t.BYTES) member_rate;

    action hash_five_tuple() {
        meta.key.sport = hdr.ports.sport;
        meta.key.dport = hdr.ports.dport;
    }
    action hash_addresses() {
        meta.key.sport = 0;
        meta.key.dport = 0;
    }

    // Which fields of the flow feed the hash.
    table hash_mode {
        key = {
            hdr.ports.isValid() : exact @name("has_ports");
            hdr.ipv4.protocol   : exact;
            hdr.ports.dport     : range;
        }
        actions = { hash_five_tuple; hash_addresses; }
        const default_action = hash_addresses();
        const entries = {
            // DNS over UDP: the source ports are random, hash them too.
            (true, PROTO_UDP, 16w53 .. 16w53)       : hash_five_tuple();
            // Other well-known UDP services get one path per client address.
            (true, PROTO_UDP, 16w0 .. 16w1023)      : hash_addresses();
            (true, PROTO_UDP, 16w1024 .. 16w65535)  : hash_five_tuple();
            (true, PROTO_TCP, 16w0 .. 16w65535)     : hash_five_tuple();
        }
    }

    action set_group(GroupId_t group) { meta.group = group; }
    action to_host() { send_to_port(HOST_VPORT); }

    table routes {
        key = { hdr.ipv4.dst : lpm; }
        actions = { set_group; to_host; }
        const default_action = to_host();
        size = 16384;
    }

    action set_member(MemberId_t member, PortId_t port, mac_t dmac, mac_t smac) {
        meta.member = member;
        hdr.eth.dst = dmac;
        hdr.eth.src = smac;
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
        send_to_port(port);
    }

    table buckets {
        key = {
            meta.group  : exact;
            meta.bucket : exact;
        }
        actions = { set_member; to_host; }
        const default_action = to_host();
        size = 65536;
    }

    apply {
        if (!hdr.ipv4.isValid() || hdr.ipv4.ttl <= 1) {
            to_host();
            exit;
        }
        meta.key.src = hdr.ipv4.src;
        meta.key.dst = hdr.ipv4.dst;
        meta.key.proto = hdr.ipv4.protocol;
        hash_mode.apply();
        switch (routes.apply().action_run) {
            to_host: { exit; }
            set_group: { }
        }
        meta.bucket = (Bucket_t) bucket_hash.get_hash(16w0, meta.key, (bit<16>) NUM_BUCKETS);
        if (buckets.apply().miss) {
            exit;
        }
        bit<16> slot = meta.group ++ meta.bucket;
        bucket_last_seen.write(slot, (bit<32>) ((bit<64>) istd.timestamp >> 10));
        bucket_packets.write(slot, bucket_packets.read(slot) |+| 1);

        PNA_MeterColor_t colour = member_rate.execute(meta.member);
        if (colour == PNA_MeterColor_t.RED && hdr.ipv4.ecn != ECN_NOT_ECT) {
            hdr.ipv4.ecn = ECN_CE;
        }
    }
}

control EcmpDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                     in pna_main_output_metadata_t ostd) {
    InternetChecksum() ipv4_ck;
    apply {
        ipv4_ck.clear();
        ipv4_ck.add({ hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.dscp, hdr.ipv4.ecn,
                      hdr.ipv4.totalLen, hdr.ipv4.identification,
                      hdr.ipv4.flags, hdr.ipv4.fragOffset,
                      hdr.ipv4.ttl, hdr.ipv4.protocol,
                      hdr.ipv4.src, hdr.ipv4.dst });
        hdr.ipv4.hdrChecksum = ipv4_ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(EcmpParser(), EcmpControl(), EcmpDeparser()) main;
