// A layer-4 load balancer in the style of Maglev. Each virtual service
// (address, protocol, port) owns a slice of a lookup table that the control
// plane fills by Maglev's permutation, so that adding or removing a backend
// moves few flows; the NIC hashes the five-tuple onto a slot of the slice
// and the slot names the backend. A flow, once placed, stays pinned in a
// connection cache (a hash-indexed register checked by a tag) even if the
// table changes under it, and a backend marked down hands its slots to the
// next slot's backend. Packets leave wrapped in IP-in-IP towards the
// backend, which answers the client directly. A packet too big to wrap
// with its don't-fragment bit set goes to the host, which sends the ICMP
// error.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_IPIP = 4;
const bit<8>  PROTO_TCP = 6;
const bit<8>  PROTO_UDP = 17;
const PortId_t HOST_PORT = (PortId_t) 32w0;
const PortId_t UPLINK = (PortId_t) 32w1;
const bit<16> LINK_MTU = 1500;
const bit<32> CONNECTIONS = 65536;
const bit<32> TABLE_CELLS = 65536;
const bit<32> BACKENDS = 1024;

enum placement_t { NONE, CACHED, HASHED, FAILED_OVER }

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<1>  reserved;
    bit<1>  dontFragment;
    bit<1>  moreFragments;
    bit<13> fragOffset;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> hdrChecksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ports_t {
    bit<16> srcPort;
    bit<16> dstPort;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer;
    ipv4_t     ipv4;
    ports_t    ports;
}

struct service_t {
    bit<16> base;      // first cell of the service's slice
    bit<16> slots;     // its length, a prime in Maglev
    bit<32> source;    // our address, the outer source
}

struct meta_t {
    service_t   service;
    bit<16>     backend;
    placement_t placement;
}

parser LbParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition select(hdr.ipv4.ihl, hdr.ipv4.moreFragments, hdr.ipv4.fragOffset, hdr.ipv4.protocol) {
            (5, 0, 0, PROTO_TCP): parse_ports;
            (5, 0, 0, PROTO_UDP): parse_ports;
            default: accept;
        }
    }
    state parse_ports {
        pkt.extract(hdr.ports);
        transition accept;
    }
}

// Pins flows to backends: a cell per hash of the five-tuple, holding the
// backend and a tag of the tuple so that another flow of the same cell is
// told apart.
control ConnectionCache(in headers_t hdr, inout bit<16> backend, in bool store, out bool found) {
    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) tuple_hash;
    Register<bit<16>, bit<16>>(CONNECTIONS) cached_backend;
    Register<bit<32>, bit<16>>(CONNECTIONS) cached_tag;
    apply {
        bit<32> h = tuple_hash.get_hash({ hdr.ipv4.srcAddr, hdr.ipv4.dstAddr, hdr.ipv4.protocol,
                                          hdr.ports.srcPort, hdr.ports.dstPort });
        bit<16> cell = h[15:0];
        // Zero marks an empty cell.
        bit<32> tag = h | 1;
        found = false;
        if (store) {
            cached_backend.write(cell, backend);
            cached_tag.write(cell, tag);
        } else if (cached_tag.read(cell) == tag) {
            backend = cached_backend.read(cell);
            found = true;
        }
    }
}

control LbControl(inout headers_t hdr, inout meta_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) slot_hash;
    Register<bit<16>, bit<16>>(TABLE_CELLS) lookup;
    Register<bit<1>, bit<16>>(BACKENDS) backend_down;
    Counter<bit<64>, bit<16>>(BACKENDS, PNA_CounterType_t.PACKETS_AND_BYTES) backend_traffic;
    ConnectionCache() cache;

    action service(bit<16> base, bit<16> slots, bit<32> source) {
        meta.service.base = base;
        meta.service.slots = slots;
        meta.service.source = source;
    }
    table services {
        key = {
            hdr.ipv4.dstAddr  : exact @name("vip");
            hdr.ipv4.protocol : exact @name("protocol");
            hdr.ports.dstPort : range @name("port");
        }
        actions = { service; @defaultonly NoAction; }
        default_action = NoAction();
        size = 256;
    }

    action wrap(bit<32> address, bit<48> next_hop, bit<48> own) {
        hdr.outer.setValid();
        hdr.outer.version = 4;
        hdr.outer.ihl = 5;
        hdr.outer.tos = hdr.ipv4.tos;
        hdr.outer.totalLen = hdr.ipv4.totalLen + 20;
        hdr.outer.identification = hdr.ipv4.identification;
        hdr.outer.reserved = 0;
        hdr.outer.dontFragment = 1;
        hdr.outer.moreFragments = 0;
        hdr.outer.fragOffset = 0;
        hdr.outer.ttl = 64;
        hdr.outer.protocol = PROTO_IPIP;
        hdr.outer.srcAddr = meta.service.source;
        hdr.outer.dstAddr = address;
        hdr.ethernet.dstAddr = next_hop;
        hdr.ethernet.srcAddr = own;
        send_to_port(UPLINK);
    }
    action unknown_backend() {
        send_to_port(HOST_PORT);
    }
    table backends {
        key = { meta.backend : exact @name("backend"); }
        actions = { wrap; unknown_backend; }
        const default_action = unknown_backend();
        size = BACKENDS;
    }

    apply {
        if (!hdr.ports.isValid() || !services.apply().hit) {
            // Not for a service: the host's.
            send_to_port(HOST_PORT);
            exit;
        }
        if (hdr.ipv4.totalLen + 20 > LINK_MTU && hdr.ipv4.dontFragment == 1) {
            send_to_port(HOST_PORT);
            exit;
        }
        bool cached;
        cache.apply(hdr, meta.backend, false, cached);
        if (cached) {
            meta.placement = placement_t.CACHED;
        } else {
            bit<16> slot = slot_hash.get_hash(16w0, { hdr.ports.dstPort, hdr.ports.srcPort,
                                                      hdr.ipv4.dstAddr, hdr.ipv4.srcAddr,
                                                      hdr.ipv4.protocol }, meta.service.slots);
            meta.backend = lookup.read(meta.service.base + slot);
            meta.placement = placement_t.HASHED;
            if (backend_down.read(meta.backend) == 1) {
                slot = slot + 1 == meta.service.slots ? 16w0 : slot + 1;
                meta.backend = lookup.read(meta.service.base + slot);
                meta.placement = placement_t.FAILED_OVER;
            }
            // Only a healthy choice is worth remembering.
            if (backend_down.read(meta.backend) == 0) {
                bool ignored;
                cache.apply(hdr, meta.backend, true, ignored);
            }
        }
        backend_traffic.count(meta.backend);
        backends.apply();
    }
}

control LbDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                   in pna_main_output_metadata_t ostd) {
    InternetChecksum() outer_sum;
    apply {
        outer_sum.clear();
        outer_sum.add({ hdr.outer.version, hdr.outer.ihl, hdr.outer.tos, hdr.outer.totalLen,
                        hdr.outer.identification, hdr.outer.reserved, hdr.outer.dontFragment,
                        hdr.outer.moreFragments, hdr.outer.fragOffset, hdr.outer.ttl,
                        hdr.outer.protocol, hdr.outer.srcAddr, hdr.outer.dstAddr });
        hdr.outer.hdrChecksum = outer_sum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ports);
    }
}

PNA_NIC(LbParser(), LbControl(), LbDeparser()) main;
