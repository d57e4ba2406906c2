// A QUIC-aware load balancer on a v1model switch, in front of a pool of
// servers behind one virtual address. Servers encode their id in the
// connection ids they hand out: the first byte carries a two-bit
// configuration (rotation) code and a six-bit server id. A packet of a
// known configuration whose connection id names a live server goes to that
// server, whatever its addresses; this keeps a connection on its server
// across client address changes. Initial packets (long header, type 0) and
// packets of an unknown configuration are spread over the pool by an
// action selector over the client's four-tuple; the pick is remembered in a
// register slot keyed by a hash of the four-tuple, so that the retransmitted
// initials of one client land on the same server, and each first pick is
// reported to the control plane. The long and the short header forms are
// told apart by peeking at the first byte and parsed into a header union.
// Version negotiation and stateless resets are answered by the servers
// themselves: the balancer forwards them like any other packet.
#define V1MODEL_VERSION 20200408
#include <core.p4>
#include <v1model.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_UDP = 17;
const bit<16> QUIC_PORT = 443;
const bit<32> PIN_SLOTS = 65536;

typedef bit<48> mac_t;
typedef bit<32> ip4_t;
typedef bit<6>  server_t;

header ethernet_h {
    mac_t   dst;
    mac_t   src;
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
    ip4_t   src;
    ip4_t   dst;
}

header udp_h {
    bit<16> sport;
    bit<16> dport;
    bit<16> len;
    bit<16> checksum;
}

// Long form: form bit 1; the destination connection id follows its length.
header quic_long_h {
    bit<1>  form;
    bit<1>  fixed;
    bit<2>  packet_type;
    bit<4>  type_specific;
    bit<32> version;
    bit<8>  dcid_len;
    bit<2>  config;
    bit<6>  server;
    bit<56> dcid_rest;
}

// Short form: the connection id (of the length the servers agreed on)
// follows the first byte directly.
header quic_short_h {
    bit<1>  form;
    bit<1>  fixed;
    bit<1>  spin;
    bit<5>  protected_bits;
    bit<2>  config;
    bit<6>  server;
    bit<56> dcid_rest;
}

header_union quic_u {
    quic_long_h  long_hdr;
    quic_short_h short_hdr;
}

struct headers_t {
    ethernet_h ethernet;
    ipv4_h     ipv4;
    udp_h      udp;
    quic_u     quic;
}

struct cid_t {
    bit<2>   config;
    server_t server;
}

struct pick_t {
    ip4_t    client;
    bit<16>  client_port;
    server_t server;
}

struct metadata_t {
    cid_t    cid;
    bool     initial;
    bit<16>  pin_slot;
    bit<8>   pinned;     // server id + 1, 0 when the slot is free
    server_t chosen;
}

parser LbParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                inout standard_metadata_t sm) {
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
        transition select(hdr.udp.dport) {
            QUIC_PORT: parse_quic;
            default: accept;
        }
    }
    state parse_quic {
        transition select(pkt.lookahead<bit<1>>()) {
            1: parse_long;
            0: parse_short;
        }
    }
    state parse_long {
        pkt.extract(hdr.quic.long_hdr);
        meta.cid = { hdr.quic.long_hdr.config, hdr.quic.long_hdr.server };
        // A connection id shorter than the server's encoding is not ours.
        transition select(hdr.quic.long_hdr.dcid_len) {
            0 .. 7: unroutable;
            default: accept;
        }
    }
    state unroutable {
        meta.cid.config = 3;
        transition accept;
    }
    state parse_short {
        pkt.extract(hdr.quic.short_hdr);
        meta.cid = { hdr.quic.short_hdr.config, hdr.quic.short_hdr.server };
        transition accept;
    }
}

control LbVerify(inout headers_t hdr, inout metadata_t meta) {
    apply {
        verify_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
    }
}

// The rewrite to a server's address and port is the same for routed and
// for balanced packets; a pool may run behind a NAT of its own.
control ToServer(inout headers_t hdr, inout standard_metadata_t sm)(bool rewrite_port) {
    action set_server(ip4_t addr, bit<16> port, bit<9> egress, mac_t nh_mac) {
        hdr.ipv4.dst = addr;
        if (rewrite_port) {
            hdr.udp.dport = port;
        }
        sm.egress_spec = egress;
        hdr.ethernet.dst = nh_mac;
    }
    action server_down() {
        mark_to_drop(sm);
        exit;
    }
    table servers {
        key = { hdr.ipv4.dst: exact; hdr.ipv4.src: ternary; }
        actions = { set_server; server_down; }
        default_action = server_down();
        size = 256;
    }
    apply {
        servers.apply();
    }
}

control LbIngress(inout headers_t hdr, inout metadata_t meta,
                  inout standard_metadata_t sm) {
    action_selector(HashAlgorithm.crc32, 1024, 16) pool_selector;
    register<bit<8>, bit<16>>(PIN_SLOTS) pins;
    direct_counter(CounterType.packets_and_bytes) routed;
    ToServer(true) to_server;

    action drop() {
        mark_to_drop(sm);
    }

    // The server's virtual address selects its entry in the servers table.
    action route_to(ip4_t server_key) {
        routed.count();
        hdr.ipv4.dst = server_key;
    }

    action unknown_server() {
        routed.count();
    }

    table cid_routes {
        key = {
            hdr.ipv4.dst: exact;
            meta.cid.config: exact;
            meta.cid.server: exact;
        }
        actions = { route_to; unknown_server; }
        default_action = unknown_server();
        counters = routed;
        size = 4096;
    }

    action pick(server_t server, ip4_t server_key) {
        meta.chosen = server;
        hdr.ipv4.dst = server_key;
    }

    table pool {
        key = {
            hdr.ipv4.dst: exact;
            hdr.ipv4.src: selector;
            hdr.udp.sport: selector;
        }
        actions = { pick; drop; }
        default_action = drop();
        implementation = pool_selector;
        size = 256;
    }

    action by_pin(ip4_t server_key) {
        hdr.ipv4.dst = server_key;
    }

    table pinned_servers {
        key = {
            hdr.ipv4.dst: exact;
            meta.pinned: exact;
        }
        actions = { by_pin; drop; }
        default_action = drop();
        size = 4096;
    }

    apply {
        if (!hdr.quic.isValid()) {
            drop();
            return;
        }
        meta.initial = hdr.quic.long_hdr.isValid() && hdr.quic.long_hdr.packet_type == 0;
        bool balanced = meta.initial;
        if (!meta.initial) {
            switch (cid_routes.apply().action_run) {
                unknown_server: {
                    balanced = true;
                }
                route_to: { }
            }
        }
        if (balanced) {
            hash(meta.pin_slot, HashAlgorithm.crc16, (bit<16>)0,
                 { hdr.ipv4.src, hdr.ipv4.dst, hdr.udp.sport }, PIN_SLOTS);
            pins.read(meta.pinned, meta.pin_slot);
            if (meta.pinned != 0) {
                pinned_servers.apply();
            } else if (pool.apply().hit) {
                pins.write(meta.pin_slot, (bit<8>)meta.chosen + 1);
                digest<pick_t>(1, { hdr.ipv4.src, hdr.udp.sport, meta.chosen });
            }
        }
        to_server.apply(hdr, sm);
        hdr.ipv4.ttl = hdr.ipv4.ttl - 1;
    }
}

control LbEgress(inout headers_t hdr, inout metadata_t meta,
                 inout standard_metadata_t sm) {
    apply { }
}

control LbCompute(inout headers_t hdr, inout metadata_t meta) {
    apply {
        update_checksum(hdr.ipv4.isValid(),
            { hdr.ipv4.version, hdr.ipv4.ihl, hdr.ipv4.tos, hdr.ipv4.total_len,
              hdr.ipv4.id, hdr.ipv4.flags, hdr.ipv4.frag_offset, hdr.ipv4.ttl,
              hdr.ipv4.protocol, hdr.ipv4.src, hdr.ipv4.dst },
            hdr.ipv4.checksum, HashAlgorithm.csum16);
        // The UDP checksum covers the pseudo header, which changed with
        // the destination address and port, and the parsed QUIC header (of
        // the two forms, the one that is valid).
        update_checksum_with_payload(hdr.udp.isValid() && hdr.udp.checksum != 0,
            { hdr.ipv4.src, hdr.ipv4.dst, 8w0, hdr.ipv4.protocol, hdr.udp.len,
              hdr.udp.sport, hdr.udp.dport, hdr.udp.len,
              hdr.quic.long_hdr, hdr.quic.short_hdr },
            hdr.udp.checksum, HashAlgorithm.csum16);
    }
}

control LbDeparser(packet_out pkt, in headers_t hdr) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.quic);
    }
}

V1Switch(LbParser(), LbVerify(), LbIngress(), LbEgress(), LbCompute(), LbDeparser()) main;
