// DSCP remarking at the edge of a trust domain. A policy table, keyed on the
// receive port, says which class a port's traffic gets and how far the port
// is trusted. The policy's action decides per packet: expedited traffic keeps
// its class on trusted ports, a congestion mark stays unless the policy
// clears it, IPv4 and IPv6 packets carry their class in different places,
// IPv6 sources inside the operator's /48 are always trusted, and a TTL or hop
// limit under the policy's floor is raised to it. A packet that asked for the
// expedited class on an untrusted port is demoted, and the class it asked for
// goes into the low bits of its source MAC, where a collector reads it.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const bit<6>  DSCP_EF = 46;
const bit<128> OPERATOR_PREFIX = 0x20010db8000100000000000000000000;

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
    bit<8>   trafficClass;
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

struct metadata_t {
    bool   demoted;
    bit<6> asked;
}

parser RemarkParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        meta.demoted = false;
        meta.asked = 0;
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

control RemarkControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    // The class of the packet as it came, whichever IP version carries it.
    bit<6> dscp_in = 0;

    action remark(bit<6> dscp, bit<1> trusted, bit<1> clear_ecn, bit<8> hop_floor) {
        bit<6> dscp_out = dscp;
        bit<1> trust = trusted;
        if (hdr.ipv6.isValid() && (hdr.ipv6.srcAddr & ~128w0xffffffffffffffffffff) == OPERATOR_PREFIX) {
            trust = 1;
        }
        if (dscp_in == DSCP_EF) {
            if (trust == 1) {
                dscp_out = DSCP_EF;
            } else {
                meta.demoted = true;
                meta.asked = dscp_in;
            }
        }
        if (hdr.ipv4.isValid()) {
            hdr.ipv4.dscp = dscp_out;
            if (clear_ecn == 1) { hdr.ipv4.ecn = 0; }
            if (hdr.ipv4.ttl < hop_floor) { hdr.ipv4.ttl = hop_floor; }
        } else if (hdr.ipv6.isValid()) {
            hdr.ipv6.trafficClass[7:2] = dscp_out;
            if (clear_ecn == 1) { hdr.ipv6.trafficClass[1:0] = 0; }
            if (hdr.ipv6.hopLimit < hop_floor) { hdr.ipv6.hopLimit = hop_floor; }
        }
    }

    table port_policy {
        key = { istd.input_port : exact; }
        actions = { remark; NoAction; }
        const entries = {
            (PortId_t)32w1 : remark(0, 1, 0, 0);
            (PortId_t)32w2 : remark(10, 0, 1, 16);
        }
        default_action = remark(0, 0, 1, 0);
    }

    apply {
        if (hdr.ipv4.isValid()) {
            dscp_in = hdr.ipv4.dscp;
        } else if (hdr.ipv6.isValid()) {
            dscp_in = hdr.ipv6.trafficClass[7:2];
        }
        port_policy.apply();
        if (meta.demoted) {
            // Keep what was asked for in the spare bits of the source MAC's
            // locally administered range, where the collector reads it.
            hdr.ethernet.srcAddr[5:0] = meta.asked;
        }
    }
}

control RemarkDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(RemarkParser(), RemarkControl(), RemarkDeparser()) main;
