// The router of a NIC that serves several host vports. A frame from the
// host goes out of the port its route names, with new MAC addresses, its
// TTL or hop limit decremented and its DSCP raised to the route's floor;
// the routes of a VRF that keeps statistics also count the frame in the
// metadata the exception path reads. The route actions are built from
// small helpers that take the fields they change as inout parameters, one
// helper calling the next, as hand-written P4 often is.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;

const PortId_t EXCEPTION_VPORT = (PortId_t) 32w0xfff0;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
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

header ipv6_t {
    bit<4>   version;
    bit<6>   dscp;
    bit<2>   ecn;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

struct headers_t {
    ethernet_t ethernet;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

struct meta_t {
    bit<16> vrf;
    bit<8>  routed;
    bit<8>  expired;
    bit<6>  raisedTo;
}

parser RouterParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition accept;
    }
}

control RouterControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    // A hop that would take the TTL to zero is counted; the frame still goes
    // to the route's port, whose host answers it.
    action decrement(inout bit<8> ttl) {
        if (ttl <= 1) {
            meta.expired = meta.expired + 1;
        }
        ttl = ttl - 1;
    }

    action raise(inout bit<6> dscp, in bit<6> floor) {
        if (dscp < floor) {
            dscp = floor;
            meta.raisedTo = floor;
        }
    }

    action rewrite(in bit<48> src, in bit<48> dst) {
        hdr.ethernet.srcAddr = src;
        hdr.ethernet.dstAddr = dst;
    }

    action hop_v4(inout bit<8> ttl, inout bit<6> dscp, in bit<6> floor) {
        decrement(ttl);
        raise(dscp, floor);
    }

    action route_v4(bit<48> src, bit<48> dst, PortId_t port, bit<6> floor) {
        rewrite(src, dst);
        hop_v4(hdr.ipv4.ttl, hdr.ipv4.dscp, floor);
        send_to_port(port);
    }

    action route_v6(bit<48> src, bit<48> dst, PortId_t port, bit<6> floor) {
        rewrite(src, dst);
        decrement(hdr.ipv6.hopLimit);
        raise(hdr.ipv6.dscp, floor);
        send_to_port(port);
    }

    action counted_v4(bit<48> src, bit<48> dst, PortId_t port, bit<6> floor) {
        route_v4(src, dst, port, floor);
        meta.routed = meta.routed + 1;
    }

    action to_exception() {
        send_to_port(EXCEPTION_VPORT);
    }

    action set_vrf(bit<16> vrf) {
        meta.vrf = vrf;
    }

    table vport_vrf {
        key = { istd.input_port : exact; }
        actions = { set_vrf; NoAction; }
        default_action = NoAction();
    }

    table routes_v4 {
        key = {
            meta.vrf         : exact;
            hdr.ipv4.dstAddr : lpm;
        }
        actions = { route_v4; counted_v4; to_exception; }
        default_action = to_exception();
        size = 4096;
    }

    table routes_v6 {
        key = {
            meta.vrf         : exact;
            hdr.ipv6.dstAddr : lpm;
        }
        actions = { route_v6; to_exception; }
        default_action = to_exception();
        size = 2048;
    }

    apply {
        meta.routed = 0;
        meta.expired = 0;
        meta.raisedTo = 0;
        vport_vrf.apply();
        if (hdr.ipv4.isValid()) {
            routes_v4.apply();
        } else if (hdr.ipv6.isValid()) {
            routes_v6.apply();
        } else {
            to_exception();
        }
    }
}

control RouterDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(RouterParser(), RouterControl(), RouterDeparser()) main;
