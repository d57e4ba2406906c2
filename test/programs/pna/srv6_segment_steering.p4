// An SRv6 end point: it walks the segment list of a routing header, moves the next segment into the destination address, and steers by it.
#include <core.p4>
#include <pna.p4>

typedef bit<128> ip6_t;

const bit<16> ETH_IPV6 = 0x86dd;
const bit<8>  IPPROTO_ROUTING = 43;
const bit<8>  SRH_TYPE = 4;
const bit<8>  MAX_SEGMENTS = 4;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv6_t {
    bit<4> version; bit<8> trafficClass; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    ip6_t srcAddr; ip6_t dstAddr;
}
header srh_t {
    bit<8> nextHdr; bit<8> hdrExtLen; bit<8> routingType; bit<8> segmentsLeft;
    bit<8> lastEntry; bit<8> flags; bit<16> tag;
}
header segment_t { ip6_t sid; }

struct headers_t {
    ethernet_t   eth;
    ipv6_t       ipv6;
    srh_t        srh;
    segment_t[4] segs;
}

struct metadata_t {
    bit<8>  parsed;
    bit<2>  next_index;
    bool    at_end;
}

parser SrParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.parsed = 0;
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv6 {
        pkt.extract(hdr.ipv6);
        transition select(hdr.ipv6.nextHdr) {
            IPPROTO_ROUTING: parse_srh;
            default: accept;
        }
    }
    state parse_srh {
        pkt.extract(hdr.srh);
        verify(hdr.srh.lastEntry < MAX_SEGMENTS, error.StackOutOfBounds);
        transition select(hdr.srh.routingType) {
            SRH_TYPE: parse_segment;
            default: accept;
        }
    }
    state parse_segment {
        pkt.extract(hdr.segs.next);
        meta.parsed = meta.parsed + 1;
        transition select(meta.parsed > hdr.srh.lastEntry) {
            true: accept;
            false: parse_segment;
        }
    }
}

control SrControl(inout headers_t hdr, inout metadata_t meta,
                  in pna_main_input_metadata_t istd,
                  inout pna_main_output_metadata_t ostd) {
    action forward(PortId_t port) {
        send_to_port(port);
    }
    action to_host() {
        send_to_port((PortId_t)0);
    }
    table sid_fib {
        key = { hdr.ipv6.dstAddr : lpm; }
        actions = { forward; to_host; }
        default_action = to_host();
        size = 1024;
    }
    apply {
        meta.at_end = true;
        if (hdr.srh.isValid() && hdr.srh.segmentsLeft != 0) {
            // Segments are listed last first: the next one is at index
            // segmentsLeft - 1.
            bit<8> left = hdr.srh.segmentsLeft - 1;
            meta.next_index = left[1:0];
            hdr.srh.segmentsLeft = left;
            hdr.ipv6.dstAddr = hdr.segs[meta.next_index].sid;
            meta.at_end = left == 0;
        }
        if (hdr.ipv6.isValid()) {
            if (hdr.ipv6.hopLimit <= 1) {
                to_host();
            } else {
                hdr.ipv6.hopLimit = hdr.ipv6.hopLimit - 1;
                sid_fib.apply();
            }
        }
        if (meta.at_end && hdr.srh.isValid() && hdr.srh.flags[0:0] == 1) {
            // The last segment strips the routing header when asked to.
            hdr.ipv6.nextHdr = hdr.srh.nextHdr;
            hdr.srh.setInvalid();
            hdr.segs[0].setInvalid();
            hdr.segs[1].setInvalid();
            hdr.segs[2].setInvalid();
            hdr.segs[3].setInvalid();
        }
    }
}

control SrDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                   in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ipv6);
        pkt.emit(hdr.srh);
        pkt.emit(hdr.segs);
    }
}

PNA_NIC(SrParser(), SrControl(), SrDeparser()) main;
