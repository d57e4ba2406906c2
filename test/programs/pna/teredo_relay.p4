// The data path of a Teredo relay, on the NIC of a server that an access
// provider runs between its IPv6 core and IPv4 customers behind NATs.
// Clients send IPv6 inside UDP to port 3544 of the relay's anycast IPv4
// addresses (a parser value set), maybe after an origin indication; an
// authentication header means a qualification exchange, for the host. A
// Teredo address (2001::/32) carries the client's NAT mapping with its bits
// inverted: the relay discards packets whose inner source disagrees with
// the outer address and port, and decapsulates the others onto the native
// IPv6 routes. Each genuine packet refreshes the client's trust, a hashed
// cell with its mapping and when it was last heard. Native packets for a
// client trusted in the last 30 seconds or so are wrapped straight to its
// mapping; for others the host sends bubbles and queues the packet.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  PROTO_UDP      = 17;
const bit<8>  NO_NEXT_HEADER = 59;
const bit<16> TEREDO_PORT    = 3544;
const bit<32> TEREDO_PREFIX  = 0x20010000;   // 2001:0000::/32
const bit<32> TRUST_TICKS    = 29;           // ticks of 2^20 us
const bit<16> ENCAP_OVERHEAD = 68;           // IPv4 + UDP + IPv6 headers
const PortId_t HOST_VPORT    = (PortId_t) 32w0x100;
const PortId_t DISCARD_VPORT = (PortId_t) 32w0x1ff;

typedef bit<12> PeerCell_t;

enum bit<2> Event_t { SPOOFED = 0, BUBBLE = 1, UNTRUSTED = 2, NO_ROUTE = 3 }

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4>  version;  bit<4> ihl;  bit<8> diffserv;  bit<16> totalLen;
    bit<16> identification;  bit<3> flags;  bit<13> fragOffset;
    bit<8>  ttl;  bit<8> protocol;  bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}
header udp_t { bit<16> srcPort; bit<16> dstPort; bit<16> length; bit<16> checksum; }
header origin_t { bit<16> indicator; bit<16> port; bit<32> addr; }
header auth_t { bit<16> indicator; bit<8> idLen; bit<8> authLen; }
header_union teredo_indication_t { origin_t origin; auth_t auth; }

header ipv6_t {
    bit<4>   version;  bit<8> trafficClass;  bit<20> flowLabel;
    bit<16>  payloadLen;  bit<8> nextHdr;  bit<8> hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

struct headers_t {
    ethernet_t          ethernet;
    ipv4_t              outer;
    udp_t               udp;
    teredo_indication_t indication;
    ipv6_t              ipv6;
}

struct metadata_t {
    bool    fromTeredo;
    bit<32> mappedAddr;
    bit<16> mappedPort;
    bit<32> relayAddr;
}

bool is_teredo(in bit<128> addr) { return addr[127:96] == TEREDO_PREFIX; }
// The NAT mapping a Teredo address holds, bits inverted.
bit<32> mapped_addr(in bit<128> addr) { return ~addr[31:0]; }
bit<16> mapped_port(in bit<128> addr) { return ~addr[47:32]; }

parser RelayParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<bit<32>>(4) relay_addresses;

    state start {
        meta.fromTeredo = false;
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        transition select(hdr.outer.ihl, hdr.outer.fragOffset, hdr.outer.protocol) {
            (5, 0, PROTO_UDP): check_relay_address;
            default: accept;
        }
    }
    state check_relay_address {
        transition select(hdr.outer.dstAddr) {
            relay_addresses: parse_udp;
            default: accept;
        }
    }
    state parse_udp {
        pkt.extract(hdr.udp);
        transition select(hdr.udp.dstPort) {
            TEREDO_PORT: parse_teredo;
            default: accept;
        }
    }
    // An IPv6 header opens with 6, so it cannot pass for an indicator.
    state parse_teredo {
        meta.fromTeredo = true;
        transition select(pkt.lookahead<bit<16>>()) {
            0x0000: parse_origin;
            0x0001: parse_auth;
            default: check_inner;
        }
    }
    state parse_origin { pkt.extract(hdr.indication.origin); transition check_inner; }
    state parse_auth { pkt.extract(hdr.indication.auth); transition accept; }
    state check_inner {
        transition select(pkt.lookahead<bit<8>>()) {
            0x60 &&& 0xf0: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 { pkt.extract(hdr.ipv6); transition accept; }
}

control RelayControl(inout headers_t hdr, inout metadata_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) to_native;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) to_clients;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) peer_hash;
    Register<bit<32>, PeerCell_t>(4096) peer_addr;
    Register<bit<32>, PeerCell_t>(4096) peer_heard;
    Register<bit<32>, Event_t>(4) events;

    action to_host() { send_to_port(HOST_VPORT); }
    action discard() { send_to_port(DISCARD_VPORT); }
    action note(Event_t ev) { events.write(ev, events.read(ev) + 1); }

    action nexthop(bit<48> dmac, bit<48> smac, PortId_t port) {
        hdr.ethernet.dst = dmac;
        hdr.ethernet.src = smac;
        send_to_port(port);
    }
    // Native IPv6 routes, for what leaves the tunnel.
    table v6_routes {
        key = { hdr.ipv6.dstAddr: lpm @name("dst"); }
        actions = { nexthop; to_host; }
        const default_action = to_host();
        pna_direct_counter = to_native;
        size = 1024;
    }
    // IPv4 routes towards the NATs, and the relay address to send from.
    action v4_nexthop(bit<48> dmac, bit<48> smac, bit<32> relay_addr, PortId_t port) {
        meta.relayAddr = relay_addr;
        nexthop(dmac, smac, port);
    }
    table v4_routes {
        key = { meta.mappedAddr: lpm @name("client_nat"); }
        actions = { v4_nexthop; NoAction; }
        const default_action = NoAction();
        pna_direct_counter = to_clients;
        size = 1024;
    }
    action decapsulate() {
        hdr.outer.setInvalid();
        hdr.udp.setInvalid();
        hdr.indication.origin.setInvalid();
        hdr.ethernet.etherType = ETHERTYPE_IPV6;
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
    }

    action encapsulate() {
        hdr.outer = { 4, 5, hdr.ipv6.trafficClass, hdr.ipv6.payloadLen + ENCAP_OVERHEAD,
                      0, 0, 0, 64, PROTO_UDP, 0, meta.relayAddr, meta.mappedAddr };
        // No UDP checksum: it is optional over IPv4.
        hdr.udp = { TEREDO_PORT, meta.mappedPort,
                    hdr.ipv6.payloadLen + (ENCAP_OVERHEAD - 20), 0 };
        hdr.ethernet.etherType = ETHERTYPE_IPV4;
        hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
    }

    apply {
        // What the relay does not forward itself goes to the host, which
        // also answers an expiring hop limit with Time Exceeded.
        to_host();
        if (!hdr.ipv6.isValid() || hdr.indication.auth.isValid() || hdr.ipv6.hopLimit <= 1) {
            exit;
        }
        // The client the packet comes from or goes to.
        bit<128> client = meta.fromTeredo ? hdr.ipv6.srcAddr : hdr.ipv6.dstAddr;
        meta.mappedAddr = mapped_addr(client);
        meta.mappedPort = mapped_port(client);
        PeerCell_t cell = peer_hash.get_hash(client[63:0])[11:0];
        bit<32> now = ((TimestampUint_t) istd.timestamp)[51:20];

        if (meta.fromTeredo) {
            if (!is_teredo(client) || meta.mappedAddr != hdr.outer.srcAddr ||
                    meta.mappedPort != hdr.udp.srcPort) {
                note(Event_t.SPOOFED);
                discard();
                exit;
            }
            peer_addr.write(cell, meta.mappedAddr);
            peer_heard.write(cell, now);
            if (hdr.ipv6.nextHdr == NO_NEXT_HEADER && hdr.ipv6.payloadLen == 0) {
                note(Event_t.BUBBLE);   // the host may hold packets for it
                exit;
            }
            if (is_teredo(hdr.ipv6.dstAddr)) {
                exit;   // client to client goes the slow way
            }
            decapsulate();
            v6_routes.apply();
        } else if (is_teredo(client)) {
            if (peer_addr.read(cell) != meta.mappedAddr ||
                    now - peer_heard.read(cell) > TRUST_TICKS) {
                note(Event_t.UNTRUSTED);
                exit;
            }
            if (v4_routes.apply().hit) {
                encapsulate();
            } else {
                note(Event_t.NO_ROUTE);
            }
        }
    }
}

control RelayDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                      in pna_main_output_metadata_t ostd) {
    InternetChecksum() ip_csum;
    apply {
        ip_csum.clear();
        ip_csum.add({ hdr.outer.version, hdr.outer.ihl, hdr.outer.diffserv,
                      hdr.outer.totalLen, hdr.outer.identification,
                      hdr.outer.flags, hdr.outer.fragOffset, hdr.outer.ttl,
                      hdr.outer.protocol, hdr.outer.srcAddr, hdr.outer.dstAddr });
        hdr.outer.hdrChecksum = ip_csum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.udp);
        pkt.emit(hdr.indication);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(RelayParser(), RelayControl(), RelayDeparser()) main;
