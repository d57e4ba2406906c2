// A NIC that rewrites the overlay header of tunnelled frames. The inner
// network header is either IPv4 or IPv6, kept in a header union; the parser
// notes which one it found in a class byte, and a later state may replace
// that note with the tunnel's own class. The flow key the pipeline builds
// is a struct copied whole into the metadata that the tables read, and the
// overlay header is rebuilt from a literal that keeps its own version
// field, so that the rewrite table matches on the header as rebuilt.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_OVERLAY = 0x88b5;
const bit<8>  NEXT_IPV4 = 4;
const bit<8>  NEXT_IPV6 = 6;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header overlay_t {
    bit<8>  version;
    bit<8>  next;
    bit<16> tenant;
    bit<32> segment;
}

header ipv4_t {
    bit<8>  versionIhl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<32> fragment;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

header ipv6_t {
    bit<32>  versionClassFlow;
    bit<16>  payloadLen;
    bit<8>   nextHdr;
    bit<8>   hopLimit;
    bit<128> srcAddr;
    bit<128> dstAddr;
}

header_union inner_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t eth;
    overlay_t  overlay;
    inner_t    inner;
}

struct flow_key_t {
    bit<16> tenant;
    bit<32> segment;
    bit<8>  next;
    bit<8>  klass;
    bit<16> bucket;
    bit<8>  hops;
}

struct meta_t {
    flow_key_t key;
    flow_key_t seen;
    bit<8>     klass;
    bit<32>    new_segment;
}

parser OverlayParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                     in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_OVERLAY: parse_overlay;
            default: accept;
        }
    }
    state parse_overlay {
        pkt.extract(hdr.overlay);
        transition select(hdr.overlay.next) {
            NEXT_IPV4: parse_ipv4;
            NEXT_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.inner.v4);
        transition classify;
    }
    state parse_ipv6 {
        pkt.extract(hdr.inner.v6);
        transition classify;
    }
    state classify {
        // A first guess, which the tunnel's own class below replaces.
        meta.klass = (hdr.inner.isValid() ? 8w1 : 8w0) + 8w1;
        transition tunnel_class;
    }
    state tunnel_class {
        meta.klass = hdr.overlay.tenant[7:0];
        transition accept;
    }
}

control OverlayControl(inout headers_t hdr, inout meta_t meta,
                       in pna_main_input_metadata_t istd,
                       inout pna_main_output_metadata_t ostd) {
    action set_segment(bit<32> segment) {
        meta.new_segment = segment;
    }
    action keep_segment() {
        meta.new_segment = hdr.overlay.segment;
    }
    table segment_map {
        key = {
            meta.key.tenant  : exact;
            meta.key.segment : ternary;
            meta.key.klass   : exact;
        }
        actions = { set_segment; keep_segment; }
        default_action = keep_segment();
        size = 4096;
    }

    action forward(PortId_t port) {
        send_to_port(port);
    }
    action to_host() {
        send_to_port((PortId_t) 32w0);
    }
    table overlay_rewrite {
        key = {
            hdr.overlay.version : exact;
            hdr.overlay.tenant  : exact;
        }
        actions = { forward; to_host; }
        default_action = to_host();
        size = 1024;
    }

    apply {
        if (!hdr.overlay.isValid()) {
            to_host();
            return;
        }
        flow_key_t key;
        key.tenant = hdr.overlay.tenant;
        key.segment = hdr.overlay.segment;
        key.next = hdr.overlay.next;
        key.klass = meta.klass;
        key.bucket = hdr.overlay.tenant ^ (bit<16>) hdr.overlay.segment[15:0];
        key.hops = 0;
        if (hdr.inner.v4.isValid()) {
            key.hops = hdr.inner.v4.ttl;
        } else if (hdr.inner.v6.isValid()) {
            key.hops = hdr.inner.v6.hopLimit;
        }
        meta.key = key;
        meta.seen = meta.key;
        segment_map.apply();
        // The rebuilt header keeps its version and swaps in the new segment.
        hdr.overlay = { hdr.overlay.version, hdr.overlay.next, hdr.overlay.tenant,
                        meta.new_segment };
        overlay_rewrite.apply();
    }
}

control OverlayDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                        in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.overlay);
        pkt.emit(hdr.inner);
    }
}

PNA_NIC(OverlayParser(), OverlayControl(), OverlayDeparser()) main;
