// GRE tunnel endpoint that answers keepalives itself. A keepalive is a
// GRE packet whose payload is an IPv4 packet addressed back to the sender
// with an empty GRE header inside: the endpoint only strips the outer
// headers and sends the inner packet back out of the port it came in by.
// The parser verifies the outer IPv4 checksum with an InternetChecksum
// (a bad one goes to the error port); the tunnel must be
// configured for the outer address pair (with its key, when the GRE
// header has one). Keepalives are counted per tunnel and the time of the
// last one is kept in registers for the controller's liveness check; a
// data packet is decapsulated and routed on its inner destination, with
// its TTL lowered and its checksum recomputed in the deparser.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<8>  PROTO_GRE = 47;
const bit<16> GRE_PROTO_NONE = 0;

error { BadOuterChecksum }

const PortId_t ERROR_PORT = (PortId_t) 32w14;
const PortId_t HOST_PORT = (PortId_t) 32w0;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  diffserv;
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

header gre_t {
    bit<1>  checksumPresent;
    bit<1>  routingPresent;
    bit<1>  keyPresent;
    bit<1>  seqPresent;
    bit<9>  reserved;
    bit<3>  version;
    bit<16> protocol;
}

header gre_key_t {
    bit<32> key;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     outer;
    gre_t      gre;
    gre_key_t  greKey;
    ipv4_t     inner;
    gre_t      innerGre;
}

struct metadata_t {
    bit<32> key;
    bit<16> tunnel;
}

parser GreParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                 in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() outerCsum;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        pkt.extract(hdr.outer);
        outerCsum.clear();
        outerCsum.add({ hdr.outer.version, hdr.outer.ihl, hdr.outer.diffserv,
                        hdr.outer.totalLen, hdr.outer.identification,
                        hdr.outer.flags, hdr.outer.fragOffset,
                        hdr.outer.ttl, hdr.outer.protocol, hdr.outer.hdrChecksum,
                        hdr.outer.srcAddr, hdr.outer.dstAddr });
        verify(outerCsum.get() == 0, error.BadOuterChecksum);
        transition select(hdr.outer.ihl, hdr.outer.fragOffset, hdr.outer.protocol) {
            (5, 0, PROTO_GRE): parse_gre;
            default: accept;
        }
    }
    state parse_gre {
        pkt.extract(hdr.gre);
        // Checksummed, routed or sequenced GRE is the host's to handle.
        transition select(hdr.gre.checksumPresent, hdr.gre.routingPresent,
                          hdr.gre.keyPresent, hdr.gre.seqPresent,
                          hdr.gre.version, hdr.gre.protocol) {
            (0, 0, 0, 0, 0, ETHERTYPE_IPV4): parse_inner;
            (0, 0, 1, 0, 0, ETHERTYPE_IPV4): parse_key;
            default: accept;
        }
    }
    state parse_key {
        pkt.extract(hdr.greKey);
        meta.key = hdr.greKey.key;
        transition parse_inner;
    }
    state parse_inner {
        pkt.extract(hdr.inner);
        transition select(hdr.inner.ihl, hdr.inner.protocol) {
            (5, PROTO_GRE): parse_inner_gre;
            default: accept;
        }
    }
    state parse_inner_gre {
        pkt.extract(hdr.innerGre);
        transition accept;
    }
}

control Decapsulate(inout headers_t hdr) {
    apply {
        hdr.outer.setInvalid();
        hdr.gre.setInvalid();
        hdr.greKey.setInvalid();
    }
}

control GreControl(inout headers_t hdr, inout metadata_t meta,
                   in pna_main_input_metadata_t istd,
                   inout pna_main_output_metadata_t ostd) {
    Register<bit<32>, bit<16>>(1024) keepaliveCount;
    Register<bit<32>, bit<16>>(1024) lastKeepalive;
    Decapsulate() decap;

    action tunnel(bit<16> id) {
        meta.tunnel = id;
    }
    action no_tunnel() {
        send_to_port(HOST_PORT);
        exit;
    }
    table tunnels {
        key = {
            hdr.outer.srcAddr   : exact;
            hdr.outer.dstAddr   : exact;
            hdr.greKey.isValid() : exact;
            meta.key            : exact;
        }
        actions = { tunnel; @defaultonly no_tunnel; }
        const default_action = no_tunnel;
        size = 1024;
    }

    action route(PortId_t port, bit<48> nextHop) {
        send_to_port(port);
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = nextHop;
        hdr.inner.ttl = hdr.inner.ttl - 1;
    }
    action unroutable() {
        send_to_port(HOST_PORT);
    }
    table inner_routes {
        key = { hdr.inner.dstAddr : lpm; }
        actions = { route; unroutable; }
        default_action = unroutable;
        size = 4096;
    }

    apply {
        if (istd.parser_error == error.BadOuterChecksum) {
            send_to_port(ERROR_PORT);
            return;
        }
        if (!hdr.inner.isValid()) {
            send_to_port(HOST_PORT);
            return;
        }
        tunnels.apply();
        if (hdr.innerGre.isValid() && hdr.innerGre.protocol == GRE_PROTO_NONE &&
            hdr.inner.dstAddr == hdr.outer.srcAddr &&
            hdr.inner.srcAddr == hdr.outer.dstAddr) {
            keepaliveCount.write(meta.tunnel, keepaliveCount.read(meta.tunnel) + 1);
            lastKeepalive.write(meta.tunnel, (bit<32>) (TimestampUint_t) istd.timestamp);
            decap.apply(hdr);
            // Back where it came from, to the peer's MAC.
            bit<48> peer = hdr.ethernet.srcAddr;
            hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
            hdr.ethernet.dstAddr = peer;
            send_to_port(istd.input_port);
        } else if (hdr.inner.ttl <= 1) {
            send_to_port(HOST_PORT);
        } else {
            decap.apply(hdr);
            inner_routes.apply();
        }
    }
}

control GreDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                    in pna_main_output_metadata_t ostd) {
    InternetChecksum() innerCsum;
    apply {
        innerCsum.clear();
        innerCsum.add({ hdr.inner.version, hdr.inner.ihl, hdr.inner.diffserv,
                        hdr.inner.totalLen, hdr.inner.identification,
                        hdr.inner.flags, hdr.inner.fragOffset,
                        hdr.inner.ttl, hdr.inner.protocol,
                        hdr.inner.srcAddr, hdr.inner.dstAddr });
        hdr.inner.hdrChecksum = innerCsum.get();
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.gre);
        pkt.emit(hdr.greKey);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.innerGre);
    }
}

PNA_NIC(GreParser(), GreControl(), GreDeparser()) main;
