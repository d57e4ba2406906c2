// A stateless NAT64 translator on a v1model switch. IPv6 clients reach IPv4
// servers through pref64::/96 (the server's address is the low 32 bits), a
// mapping table gives each client an IPv4 address, and return traffic is
// mapped back. The IP header is a header union, so a translation copies the
// old header before making the other valid. TCP and UDP checksums are redone
// over the new pseudo header, other protocols dropped. Each mapping has a
// meter and a last-use register (for idle timeouts); a translated packet's
// IPv4 id is a flow hash.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<96> PREF64 = 0x0064ff9b0000000000000000;

typedef bit<10> mapping_t;

enum bit<8> IpProto {
    TCP = 6,
    UDP = 17
}

enum bit<2> Dir {
    TO_IPV4 = 1,
    TO_IPV6 = 2
}

header ethernet_h {
    bit<48> dst;
    bit<48> src;
    bit<16> ether_type;
}

header ipv4_h {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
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

header ipv6_h {
    bit<4>   version;
    bit<8>   traffic_class;
    bit<20>  flow_label;
    bit<16>  payload_len;
    bit<8>   next_hdr;
    bit<8>   hop_limit;
    bit<128> src;
    bit<128> dst;
}

header_union ip_u {
    ipv4_h v4;
    ipv6_h v6;
}

header l4_h {
    bit<16> sport;
    bit<16> dport;
}

header tcp_rest_h {
    bit<32> seq;
    bit<32> ack;
    bit<16> flags;
    bit<16> window;
    bit<16> checksum;
    bit<16> urgent;
}

header udp_rest_h {
    bit<16> len;
    bit<16> checksum;
}

struct headers_t {
    ethernet_h ethernet;
    ip_u       ip;
    l4_h       l4;
    tcp_rest_h tcp;
    udp_rest_h udp;
}

struct addr_pair_t {
    bit<32> src;
    bit<32> dst;
}

struct xlate_t {
    Dir         dir;
    mapping_t   mapping;
    addr_pair_t v4;
    bit<16>     l4_len;
}

struct metadata_t {
    IpProto proto;
    xlate_t xlate;
    bit<2>  color;
}

// The IPv4 address embedded at the end of a pref64::/96 address.
bit<32> embedded_v4(in bit<128> addr) {
    return addr[31:0];
}

parser NatParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t std) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.ether_type) {
            0x0800: parse_ipv4;
            0x86dd: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        meta.proto = (IpProto)hdr.ip.v4.protocol;
        transition select(hdr.ip.v4.ihl, hdr.ip.v4.frag_offset) {
            (5, 0): parse_l4;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        meta.proto = (IpProto)hdr.ip.v6.next_hdr;
        transition parse_l4;
    }
    state parse_l4 {
        pkt.extract(hdr.l4);
        transition select(meta.proto) {
            IpProto.TCP: parse_tcp;
            IpProto.UDP: parse_udp;
            default: accept;
        }
    }
    state parse_tcp {
        pkt.extract(hdr.tcp);
        transition accept;
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition accept;
    }
}

control NatVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ip.v4.isValid(),
            { hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.tos, hdr.ip.v4.total_len,
              hdr.ip.v4.id, hdr.ip.v4.flags, hdr.ip.v4.frag_offset, hdr.ip.v4.ttl,
              hdr.ip.v4.protocol, hdr.ip.v4.src, hdr.ip.v4.dst },
            hdr.ip.v4.checksum, HashAlgorithm.csum16);
    }
}

control NatIngress(inout headers_t hdr, inout metadata_t meta,
                   inout standard_metadata_t std) {
    counter<mapping_t>(1024, CounterType.packets_and_bytes) mapping_use;
    meter<mapping_t>(1024, MeterType.bytes) mapping_rate;
    register<bit<48>, mapping_t>(1024) last_used;

    action drop() {
        mark_to_drop(std);
    }

    action next_hop(bit<9> port, bit<48> dmac) {
        std.egress_spec = port;
        hdr.ethernet.src = hdr.ethernet.dst;
        hdr.ethernet.dst = dmac;
    }

    action to_ipv4(mapping_t mapping, bit<32> src4, bit<9> port, bit<48> dmac) {
        ipv6_h old = hdr.ip.v6;
        meta.xlate = { dir = Dir.TO_IPV4, mapping = mapping,
                       v4 = { src = src4, dst = embedded_v4(old.dst) },
                       l4_len = old.payload_len };
        hdr.ip.v4 = { version = 4, ihl = 5, tos = old.traffic_class,
                      total_len = old.payload_len + 20, id = 0, flags = 2, frag_offset = 0,
                      ttl = old.hop_limit - 1, protocol = old.next_hdr, checksum = 0,
                      src = src4, dst = meta.xlate.v4.dst };
        hdr.ethernet.ether_type = 0x0800;
        next_hop(port, dmac);
    }

    action to_ipv6(mapping_t mapping, bit<128> dst6, bit<9> port, bit<48> dmac) {
        ipv4_h old = hdr.ip.v4;
        meta.xlate.dir = Dir.TO_IPV6;
        meta.xlate.mapping = mapping;
        meta.xlate.l4_len = old.total_len - 20;
        // Making v6 valid makes v4 invalid: old keeps what is still needed.
        hdr.ip.v6 = { 6, old.tos, 0, meta.xlate.l4_len, old.protocol,
                      old.ttl - 1, PREF64 ++ old.src, dst6 };
        hdr.ethernet.ether_type = 0x86dd;
        next_hop(port, dmac);
    }

    table v6_to_v4 {
        key = {
            hdr.ip.v6.src : exact;
            meta.proto    : exact;
        }
        actions = { to_ipv4; drop; }
        default_action = drop();
    }

    table v4_to_v6 {
        key = {
            hdr.ip.v4.dst : exact;
            meta.proto    : exact;
        }
        actions = { to_ipv6; drop; }
        default_action = drop();
    }

    apply {
        if (hdr.ip.v6.isValid() && hdr.ip.v6.hop_limit <= 1 ||
                hdr.ip.v4.isValid() && hdr.ip.v4.ttl <= 1) {
            drop();
            exit;
        }
        if (hdr.ip.v6.isValid() && hdr.ip.v6.dst[127:32] == PREF64) {
            v6_to_v4.apply();
        } else if (hdr.ip.v4.isValid()) {
            v4_to_v6.apply();
        } else {
            return;
        }
        switch (meta.proto) {
            IpProto.TCP: {
                hdr.tcp.checksum = 0;
            }
            IpProto.UDP: {
                hdr.udp.checksum = 0;
            }
            default: {
                drop();
                return;
            }
        }
        mapping_use.count(meta.xlate.mapping);
        mapping_rate.execute_meter(meta.xlate.mapping, meta.color);
        if (meta.color == 2) {
            drop();
            return;
        }
        last_used.write(meta.xlate.mapping, std.ingress_global_timestamp);
        if (hdr.ip.v4.isValid()) {
            hash(hdr.ip.v4.id, HashAlgorithm.crc16, 16w0,
                 { meta.xlate.v4.src, meta.xlate.v4.dst, hdr.l4.sport, hdr.l4.dport },
                 17w65536);
        }
    }
}

control NatEgress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t std) { apply { } }

control NatCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ip.v4.isValid(),
            { hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.tos, hdr.ip.v4.total_len,
              hdr.ip.v4.id, hdr.ip.v4.flags, hdr.ip.v4.frag_offset, hdr.ip.v4.ttl,
              hdr.ip.v4.protocol, hdr.ip.v4.src, hdr.ip.v4.dst },
            hdr.ip.v4.checksum, HashAlgorithm.csum16);
        update_checksum_with_payload(hdr.tcp.isValid() && meta.xlate.dir == Dir.TO_IPV4,
            { hdr.ip.v4.src, hdr.ip.v4.dst, 8w0, hdr.ip.v4.protocol,
              meta.xlate.l4_len, hdr.l4, hdr.tcp }, hdr.tcp.checksum, HashAlgorithm.csum16);
        update_checksum_with_payload(hdr.udp.isValid() && meta.xlate.dir == Dir.TO_IPV4,
            { hdr.ip.v4.src, hdr.ip.v4.dst, 8w0, hdr.ip.v4.protocol,
              meta.xlate.l4_len, hdr.l4, hdr.udp }, hdr.udp.checksum, HashAlgorithm.csum16);
        update_checksum_with_payload(hdr.tcp.isValid() && meta.xlate.dir == Dir.TO_IPV6,
            { hdr.ip.v6.src, hdr.ip.v6.dst, (bit<32>)meta.xlate.l4_len, 24w0,
              hdr.ip.v6.next_hdr, hdr.l4, hdr.tcp }, hdr.tcp.checksum, HashAlgorithm.csum16);
        update_checksum_with_payload(hdr.udp.isValid() && meta.xlate.dir == Dir.TO_IPV6,
            { hdr.ip.v6.src, hdr.ip.v6.dst, (bit<32>)meta.xlate.l4_len, 24w0,
              hdr.ip.v6.next_hdr, hdr.l4, hdr.udp }, hdr.udp.checksum, HashAlgorithm.csum16);
    }
}

control NatDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.l4);
        pkt.emit(hdr.tcp);
        pkt.emit(hdr.udp);
    }
}

V1Switch(NatParser(), NatVerify(), NatIngress(), NatEgress(), NatCompute(),
         NatDeparser()) main;
