// Front door for the Babel routing protocol (RFC 8966, UDP 6696): a Babel
// packet must come from a link-local address to the Babel multicast group or
// to a link-local unicast address, and carry magic 42 and version 2.
// Configured neighbours pass; unknown ones are metered per hashed source
// so that a flood of fake neighbours cannot starve the routing daemon.
#include <core.p4>
#include <pna.p4>

typedef bit<48> mac_t;
typedef bit<32> ipv4_addr_t;
typedef bit<128> ipv6_addr_t;

enum bit<16> ether_type_t { IPV4 = 0x0800, IPV6 = 0x86dd }
enum bit<8> ip_proto_t { UDP = 17 }

enum bit<8> babel_check_t {
    OK          = 0,
    NOT_BABEL   = 1,
    BAD_HEADER  = 2,
    BAD_SOURCE  = 3,
    BAD_DEST    = 4
}

header ethernet_t { mac_t dst; mac_t src; ether_type_t ether_type; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<8> tos; bit<16> total_len;
    bit<16> ident; bit<3> flags; bit<13> frag_offset;
    bit<8> ttl; bit<8> protocol; bit<16> checksum;
    ipv4_addr_t src; ipv4_addr_t dst;
}
header ipv6_t {
    bit<4> version; bit<8> traffic_class; bit<20> flow_label;
    bit<16> payload_len; bit<8> next_hdr; bit<8> hop_limit;
    ipv6_addr_t src; ipv6_addr_t dst;
}
header_union ip_t { ipv4_t v4; ipv6_t v6; }
header udp_t { bit<16> sport; bit<16> dport; bit<16> len; bit<16> checksum; }
header babel_t { bit<8> magic; bit<8> version; bit<16> body_len; }

struct headers_t {
    ethernet_t eth;
    ip_t       ip;
    udp_t      udp;
    babel_t    babel;
}

struct meta_t {
    ipv6_addr_t   source;    // an IPv4 source as ::ffff:a.b.c.d
    bit<8>        proto;
    babel_check_t check;
    bit<16>       bucket;
}

const bit<16> BABEL_PORT = 6696;
const ipv6_addr_t BABEL_GROUP_V6 = 128w0xff02_0000_0000_0000_0000_0000_0001_0006;
const ipv4_addr_t BABEL_GROUP_V4 = 0xe000006f;
const PortId_t DAEMON_PORT = (PortId_t) 0;
const PortId_t QUARANTINE_PORT = (PortId_t) 6;

parser BabelParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.ether_type) {
            ether_type_t.IPV4: v4;
            ether_type_t.IPV6: v6;
            default: accept;
        }
    }
    state v4 {
        pkt.extract(hdr.ip.v4);
        meta.source = 16w0 ++ 64w0 ++ 16w0xffff ++ hdr.ip.v4.src;
        meta.proto = hdr.ip.v4.protocol;
        transition select(hdr.ip.v4.ihl) {
            5: l4;
            default: accept;
        }
    }
    state v6 {
        pkt.extract(hdr.ip.v6);
        meta.source = hdr.ip.v6.src;
        meta.proto = hdr.ip.v6.next_hdr;
        transition l4;
    }
    state l4 {
        transition select(meta.proto) {
            ip_proto_t.UDP: udp;
            default: accept;
        }
    }
    state udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dport) {
            BABEL_PORT: babel;
            default: accept;
        }
    }
    state babel { pkt.extract(hdr.babel); transition accept; }
}

bool is_link_local(in ipv6_addr_t a) {
    return a[127:118] == 10w0x3fa;
}

babel_check_t check_babel(in headers_t hdr) {
    if (!hdr.babel.isValid() || hdr.udp.sport != BABEL_PORT) {
        return babel_check_t.NOT_BABEL;
    }
    if (hdr.babel.magic != 42 || hdr.babel.version != 2) {
        return babel_check_t.BAD_HEADER;
    }
    if (hdr.ip.v6.isValid()) {
        if (!is_link_local(hdr.ip.v6.src)) {
            return babel_check_t.BAD_SOURCE;
        }
        if (hdr.ip.v6.dst != BABEL_GROUP_V6 && !is_link_local(hdr.ip.v6.dst)) {
            return babel_check_t.BAD_DEST;
        }
    } else if (hdr.ip.v4.dst != BABEL_GROUP_V4) {
        return babel_check_t.BAD_DEST;
    }
    return babel_check_t.OK;
}

control NeighbourMeter(in ipv6_addr_t source, out bool conforming, out bit<16> bucket)(bit<16> buckets) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) spread;
    Meter<bit<16>>((bit<32>) buckets, PNA_MeterType_t.PACKETS) rate;
    apply {
        bucket = spread.get_hash(16w0, { source }, buckets);
        conforming = rate.execute(bucket) != PNA_MeterColor_t.RED;
    }
}

control BabelControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    NeighbourMeter(64) unknown_rate;
    Counter<bit<32>, bit<8>>(8, PNA_CounterType_t.PACKETS_AND_BYTES) checks;

    action neighbour() { }
    action stranger() { }
    table neighbours {
        key = {
            istd.input_port : exact @name("port");
            meta.source     : exact @name("source");
        }
        actions = { neighbour; stranger; }
        const default_action = stranger();
        size = 512;
    }

    apply {
        send_to_port(DAEMON_PORT);
        meta.check = check_babel(hdr);
        checks.count((bit<8>) meta.check);
        switch (meta.check) {
            babel_check_t.OK: {
                switch (neighbours.apply().action_run) {
                    stranger: {
                        bool conforming;
                        unknown_rate.apply(meta.source, conforming, meta.bucket);
                        if (!conforming) {
                            drop_packet();
                        } else {
                            send_to_port(QUARANTINE_PORT);
                        }
                    }
                }
            }
            babel_check_t.NOT_BABEL: { }
            default: { drop_packet(); }
        }
    }
}

control BabelDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ip);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.babel);
    }
}

PNA_NIC(BabelParser(), BabelControl(), BabelDeparser()) main;
