// The data path of a Mobile IPv6 home agent on the PNA NIC. Packets for a
// mobile node's home address are looked up in the binding cache and
// tunnelled (IPv6 in IPv6) to the care-of address the node registered;
// packets the node reverse-tunnels to the home agent are accepted only from
// the care-of address bound to their inner source, decapsulated and routed
// on, over one of several uplinks picked by an action selector. Binding
// updates (mobility header, type 5) go to the control plane's vport, and
// each binding has a meter so that one roaming node cannot fill the tunnel.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<8>  NH_IPV6 = 41;
const bit<8>  NH_MOBILITY = 135;
const bit<8>  MH_BINDING_UPDATE = 5;
const PortId_t CONTROL_VPORT = (PortId_t) 32w63;
const bit<128> HA_ADDRESS = 0x20010db8000000010000000000000001;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header ipv6_t {
    bit<4>   version;
    bit<8>   trafficClass;
    bit<20>  flowLabel;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header mobility_t {
    bit<8>  payloadProto;
    bit<8>  hdrLen;
    bit<8>  mhType;
    bit<8>  rsv;
    bit<16> checksum;
    bit<16> sequence;
}

struct headers_t {
    ethernet_t ethernet;
    ipv6_t     outer;
    ipv6_t     inner;
    mobility_t mobility;
}

enum bit<8> Path {
    NONE = 0,
    TO_MOBILE = 1,
    FROM_MOBILE = 2,
    SIGNALLING = 3
}

struct metadata_t {
    Path             path;
    bit<128>         care_of;
    PNA_MeterColor_t colour;
    bit<16>          binding_id;
}

// One IPv6 header and what follows it that the home agent cares about.
parser Ipv6Parser(packet_in pkt, out ipv6_t ip, out bit<8> next) {
    state start {
        pkt.extract(ip);
        verify(ip.version == 6, error.ParserInvalidArgument);
        next = ip.nextHdr;
        transition accept;
    }
}

parser HaParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    Ipv6Parser() outer_ipv6;
    Ipv6Parser() inner_ipv6;
    bit<8> next;

    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_IPV6: parse_outer;
            default: accept;
        }
    }
    state parse_outer {
        outer_ipv6.apply(pkt, hdr.outer, next);
        transition select(next) {
            NH_IPV6: parse_inner;
            NH_MOBILITY: parse_mobility;
            default: accept;
        }
    }
    state parse_inner {
        inner_ipv6.apply(pkt, hdr.inner, next);
        transition accept;
    }
    state parse_mobility {
        pkt.extract(hdr.mobility);
        transition accept;
    }
}

control Encapsulate(inout headers_t hdr, in bit<128> care_of) {
    apply {
        hdr.inner = hdr.outer;
        hdr.outer.payloadLen = hdr.inner.payloadLen + 40;
        hdr.outer.nextHdr = NH_IPV6;
        hdr.outer.hopLimit = 64;
        hdr.outer.flowLabel = 0;
        hdr.outer.srcAddr = HA_ADDRESS;
        hdr.outer.dstAddr = care_of;
    }
}

control Decapsulate(inout headers_t hdr) {
    apply {
        hdr.outer = hdr.inner;
        hdr.inner.setInvalid();
        hdr.outer.hopLimit = hdr.outer.hopLimit - 1;
    }
}

control HaControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    DirectMeter(PNA_MeterType_t.BYTES) tunnel_rate;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) route_hits;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10) uplinks;
    Encapsulate() encap;
    Decapsulate() decap;

    action bound(bit<128> care_of, bit<16> binding_id) {
        meta.care_of = care_of;
        meta.binding_id = binding_id;
        meta.colour = tunnel_rate.execute();
    }
    action not_bound() {
        meta.path = Path.NONE;
    }
    table bindings {
        key = {
            hdr.outer.dstAddr : exact @name("home_address");
        }
        actions = { bound; @defaultonly not_bound; }
        const default_action = not_bound();
        pna_direct_meter = tunnel_rate;
        size = 16384;
    }

    // The reverse direction: which care-of address the inner source uses.
    action reverse_bound(bit<128> care_of) {
        meta.care_of = care_of;
    }
    table reverse_bindings {
        key = {
            hdr.inner.srcAddr : exact @name("home_address");
        }
        actions = { reverse_bound; NoAction; }
        default_action = NoAction();
        size = 16384;
    }

    action next_hop(bit<48> mac, PortId_t port) {
        hdr.ethernet.srcAddr = hdr.ethernet.dstAddr;
        hdr.ethernet.dstAddr = mac;
        send_to_port(port);
        route_hits.count();
    }
    table routes {
        key = {
            hdr.outer.dstAddr   : lpm @name("dst");
            hdr.outer.srcAddr   : selector;
            hdr.outer.flowLabel : selector;
        }
        actions = { next_hop; }
        pna_implementation = uplinks;
        pna_direct_counter = route_hits;
        size = 4096;
    }

    action to_control() {
        send_to_port(CONTROL_VPORT);
    }

    apply {
        if (!hdr.outer.isValid() || istd.parser_error != error.NoError) {
            return;
        }
        meta.path = Path.TO_MOBILE;
        if (hdr.mobility.isValid()) {
            if (hdr.mobility.mhType == MH_BINDING_UPDATE &&
                hdr.outer.dstAddr == HA_ADDRESS) {
                meta.path = Path.SIGNALLING;
            }
        } else if (hdr.inner.isValid() && hdr.outer.dstAddr == HA_ADDRESS) {
            meta.path = Path.FROM_MOBILE;
        }

        if (meta.path == Path.SIGNALLING) {
            to_control();
        } else if (meta.path == Path.FROM_MOBILE) {
            reverse_bindings.apply();
            // Only the node's own care-of address may speak for it.
            if (meta.care_of == hdr.outer.srcAddr && meta.care_of != 0) {
                decap.apply(hdr);
                routes.apply();
            } else {
                to_control();
            }
        } else {
            switch (bindings.apply().action_run) {
                bound: {
                    if (meta.colour == PNA_MeterColor_t.RED) {
                        to_control();
                    } else {
                        encap.apply(hdr, meta.care_of);
                        if (meta.colour == PNA_MeterColor_t.YELLOW) {
                            hdr.outer.trafficClass = 0x20;
                        }
                        routes.apply();
                    }
                }
                not_bound: {
                    if (hdr.outer.hopLimit > 1) {
                        hdr.outer.hopLimit = hdr.outer.hopLimit - 1;
                        routes.apply();
                    } else {
                        to_control();
                    }
                }
            }
        }
    }
}

control HaDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.outer);
        pkt.emit(hdr.inner);
        pkt.emit(hdr.mobility);
    }
}

PNA_NIC(HaParser(), HaControl(), HaDeparser()) main;
