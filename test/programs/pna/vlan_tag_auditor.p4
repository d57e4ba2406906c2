// A NIC that audits the VLAN tags of the frames it receives. Up to two
// tags are parsed into a stack; the control plane lists, in a parser value
// set, the (priority, VLAN id) pairs of the outer tag that must be
// audited. An audited frame has the tag the audit table picks marked drop
// eligible, and its IP payload checked: a frame whose tags announce IP but
// that carries neither IPv4 nor IPv6 is dropped.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86dd;
const PortId_t UPLINK = (PortId_t) 32w1;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bool    dei;
    bit<12> vid;
    bit<16> etherType;
}

header ipv4_t {
    bit<4>  version;
    bit<4>  ihl;
    bit<8>  tos;
    bit<16> totalLen;
    bit<16> identification;
    bit<16> flagsOffset;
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

header_union l3_u {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t eth;
    vlan_t[2]  vlan;
    ipv4_t     ipv4;
    ipv6_t     ipv6;
}

// The outer tag's fields the audit list is keyed on.
struct audit_key_t {
    bit<3>  pcp;
    bit<12> vid;
}

struct meta_t {
    bool    audited;
    bit<1>  tag;
    bit<16> innerType;
}

parser AuditParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                   in pna_main_parser_input_metadata_t istd) {
    value_set<audit_key_t>(16) audited_tags;

    state start {
        pkt.extract(hdr.eth);
        meta.innerType = hdr.eth.etherType;
        transition select(hdr.eth.etherType) {
            ETHERTYPE_VLAN: outer;
            ETHERTYPE_QINQ: outer;
            default: l3;
        }
    }
    state outer {
        pkt.extract(hdr.vlan.next);
        meta.innerType = hdr.vlan.last.etherType;
        transition select(hdr.vlan.last.pcp, hdr.vlan.last.vid) {
            audited_tags: flag;
            default: inner;
        }
    }
    state flag {
        meta.audited = true;
        transition inner;
    }
    state inner {
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: second;
            default: l3;
        }
    }
    state second {
        pkt.extract(hdr.vlan.next);
        meta.innerType = hdr.vlan.last.etherType;
        transition l3;
    }
    state l3 {
        transition select(meta.innerType) {
            ETHERTYPE_IPV4: ipv4;
            ETHERTYPE_IPV6: ipv6;
            default: accept;
        }
    }
    state ipv4 { pkt.extract(hdr.ipv4); transition accept; }
    state ipv6 { pkt.extract(hdr.ipv6); transition accept; }
}

control AuditControl(inout headers_t hdr, inout meta_t meta,
                     in pna_main_input_metadata_t istd,
                     inout pna_main_output_metadata_t ostd) {
    action mark(bit<1> tag) { meta.tag = tag; }
    action skip() { meta.audited = false; }

    table audit {
        key = { hdr.vlan[0].vid : exact @name("outer_vid"); }
        actions = { mark; skip; }
        default_action = mark(0);
        size = 256;
    }

    apply {
        if (meta.audited) {
            audit.apply();
        }
        if (meta.audited) {
            hdr.vlan[meta.tag].dei = true;
            l3_u payload;
            if (hdr.ipv4.isValid()) {
                payload.v4 = hdr.ipv4;
            } else if (hdr.ipv6.isValid()) {
                payload.v6 = hdr.ipv6;
            }
            bool announcesIp = meta.innerType == ETHERTYPE_IPV4 ||
                               meta.innerType == ETHERTYPE_IPV6;
            if (announcesIp && !payload.isValid()) {
                drop_packet();
                return;
            }
        }
        send_to_port(UPLINK);
    }
}

control AuditDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                      in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
        pkt.emit(hdr.ipv6);
    }
}

PNA_NIC(AuditParser(), AuditControl(), AuditDeparser()) main;
