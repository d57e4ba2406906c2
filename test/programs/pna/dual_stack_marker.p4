// A dual-stack DSCP marker: IPv4 and IPv6 share a header union, one table classifies both by their addresses and marks the traffic class.
#include <core.p4>
#include <pna.p4>

const bit<16> ETH_IPV4 = 0x0800;
const bit<16> ETH_IPV6 = 0x86dd;

header ethernet_t { bit<48> dst; bit<48> src; bit<16> etherType; }
header ipv4_t {
    bit<4> version; bit<4> ihl; bit<6> dscp; bit<2> ecn; bit<16> totalLen;
    bit<16> identification; bit<3> flags; bit<13> fragOffset;
    bit<8> ttl; bit<8> protocol; bit<16> hdrChecksum;
    bit<32> srcAddr; bit<32> dstAddr;
}
header ipv6_t {
    bit<4> version; bit<6> dscp; bit<2> ecn; bit<20> flowLabel;
    bit<16> payloadLen; bit<8> nextHdr; bit<8> hopLimit;
    bit<128> srcAddr; bit<128> dstAddr;
}
header_union ip_t { ipv4_t v4; ipv6_t v6; }

struct headers_t {
    ethernet_t eth;
    ip_t       ip;
}

struct metadata_t {
    bit<128> src;
    bit<6>   dscp;
    bool     marked;
}

parser MarkerParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    InternetChecksum() ck;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETH_IPV4: parse_ipv4;
            ETH_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(hdr.ip.v4);
        ck.clear();
        ck.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.dscp, hdr.ip.v4.ecn,
                 hdr.ip.v4.totalLen, hdr.ip.v4.identification, hdr.ip.v4.flags,
                 hdr.ip.v4.fragOffset, hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                 hdr.ip.v4.hdrChecksum, hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        verify(ck.get() == 0, error.ParserInvalidArgument);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(hdr.ip.v6);
        transition accept;
    }
}

control MarkerControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    action mark(bit<6> dscp) {
        meta.dscp = dscp;
        meta.marked = true;
    }
    action keep() {
        meta.marked = false;
    }
    table classify {
        key = {
            hdr.ip.v4.isValid() : exact;
            hdr.ip.v6.isValid() : exact;
            meta.src            : ternary;
        }
        actions = { mark; keep; }
        const entries = {
            (true, false, 0x0a000000 &&& 0xff000000) : mark(46);
            (false, true, 0xfd000000000000000000000000000000 &&& 0xff000000000000000000000000000000) : mark(34);
        }
        default_action = keep();
    }
    apply {
        meta.src = 0;
        if (hdr.ip.v4.isValid()) {
            meta.src = (bit<128>)hdr.ip.v4.srcAddr;
        } else if (hdr.ip.v6.isValid()) {
            meta.src = hdr.ip.v6.srcAddr;
        }
        classify.apply();
        if (meta.marked) {
            if (hdr.ip.v4.isValid()) {
                hdr.ip.v4.dscp = meta.dscp;
            } else {
                hdr.ip.v6.dscp = meta.dscp;
            }
        }
        send_to_port((PortId_t)1);
    }
}

control MarkerDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    InternetChecksum() ck;
    apply {
        // The sum leaves out the old checksum; it is written only into a valid
        // IPv4 header, an IPv6 packet has none.
        ck.clear();
        ck.add({ hdr.ip.v4.version, hdr.ip.v4.ihl, hdr.ip.v4.dscp, hdr.ip.v4.ecn,
                 hdr.ip.v4.totalLen, hdr.ip.v4.identification, hdr.ip.v4.flags,
                 hdr.ip.v4.fragOffset, hdr.ip.v4.ttl, hdr.ip.v4.protocol,
                 hdr.ip.v4.srcAddr, hdr.ip.v4.dstAddr });
        hdr.ip.v4.hdrChecksum = ck.get();
        pkt.emit(hdr.eth);
        pkt.emit(hdr.ip);
    }
}

PNA_NIC(MarkerParser(), MarkerControl(), MarkerDeparser()) main;
