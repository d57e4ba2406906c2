// A Provider Backbone Bridging (802.1ah) edge on the PNA NIC. Frames from
// the backbone carry a backbone MAC header, a B-TAG and an I-TAG whose
// service instance (I-SID) names a customer service; the customer frame
// behind it may hold up to two C-VLAN tags, and then IPv4 or IPv6, which a
// sub-parser reads into a union. Backbone frames of a known service are
// delivered to the service's vport without the backbone headers, the
// customer's outer tag rewritten to the service's VLAN. Customer frames
// from a vport are encapsulated towards the service's backbone peer, which
// is learnt from the source B-MAC of the frames that come back. Per-service
// packet counts and the last customer DSCP seen sit in registers.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_BTAG = 0x88A8;
const bit<16> ETHERTYPE_ITAG = 0x88E7;
const bit<16> ETHERTYPE_CTAG = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;
const bit<16> ETHERTYPE_IPV6 = 0x86DD;
const PortId_t BACKBONE_PORT = (PortId_t)0;
const PortId_t QUARANTINE_VPORT = (PortId_t)255;

typedef bit<24> Isid_t;
typedef bit<10> ServiceIndex_t;
#define MAX_SERVICES 1024

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header btag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

header itag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<1>  uca;
    bit<3>  reserved;
    Isid_t  isid;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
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

header_union ip_t {
    ipv4_t v4;
    ipv6_t v6;
}

struct headers_t {
    ethernet_t b_ethernet;
    btag_t     btag;
    itag_t     itag;
    ethernet_t c_ethernet;
    vlan_t[2]  cvlan;
    ip_t       ip;
}

struct service_t {
    ServiceIndex_t index;
    Isid_t         isid;
    bit<12>        customerVid;
    PortId_t       vport;
    bool           known;
}

struct metadata_t {
    service_t service;
    bit<16>   innerType;
    bit<6>    dscp;
    bool      fromBackbone;
}

error {
    BadIpVersion
}

// The customer's network header, after the customer tags.
parser CustomerL3(packet_in pkt, inout ip_t ip, in bit<16> etherType) {
    state start {
        transition select(etherType) {
            ETHERTYPE_IPV4: parse_ipv4;
            ETHERTYPE_IPV6: parse_ipv6;
            default: accept;
        }
    }
    state parse_ipv4 {
        pkt.extract(ip.v4);
        verify(ip.v4.version == 4, error.BadIpVersion);
        transition accept;
    }
    state parse_ipv6 {
        pkt.extract(ip.v6);
        verify(ip.v6.version == 6, error.BadIpVersion);
        transition accept;
    }
}

parser EdgeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    CustomerL3() l3;
    state start {
        pkt.extract(hdr.b_ethernet);
        transition select(hdr.b_ethernet.etherType) {
            ETHERTYPE_BTAG: parse_btag;
            ETHERTYPE_CTAG: parse_cvlan;
            default: customer_l3;
        }
    }
    state parse_btag {
        pkt.extract(hdr.btag);
        transition select(hdr.btag.etherType) {
            ETHERTYPE_ITAG: parse_itag;
            default: accept;
        }
    }
    state parse_itag {
        pkt.extract(hdr.itag);
        pkt.extract(hdr.c_ethernet);
        transition select(hdr.c_ethernet.etherType) {
            ETHERTYPE_CTAG: parse_cvlan;
            default: inner_l3;
        }
    }
    // Up to two customer tags: a third leaves the parser with
    // StackOutOfBounds, and the control sends such frames to quarantine.
    state parse_cvlan {
        pkt.extract(hdr.cvlan.next);
        transition select(hdr.cvlan.last.etherType) {
            ETHERTYPE_CTAG: parse_cvlan;
            default: tagged_l3;
        }
    }
    state tagged_l3 {
        l3.apply(pkt, hdr.ip, hdr.cvlan.last.etherType);
        transition accept;
    }
    state inner_l3 {
        l3.apply(pkt, hdr.ip, hdr.c_ethernet.etherType);
        transition accept;
    }
    state customer_l3 {
        l3.apply(pkt, hdr.ip, hdr.b_ethernet.etherType);
        transition accept;
    }
}

control EdgeControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    // The backbone MAC of each service's peer, learnt from its frames.
    Register<bit<48>, ServiceIndex_t>(MAX_SERVICES) peer;
    Register<bit<32>, ServiceIndex_t>(MAX_SERVICES) packets;
    Register<bit<6>, ServiceIndex_t>(MAX_SERVICES) lastDscp;
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) served;
    bit<48> localBmac = 0x02000000aa01;

    action service(ServiceIndex_t index, bit<12> customerVid, PortId_t vport) {
        meta.service.index = index;
        meta.service.customerVid = customerVid;
        meta.service.vport = vport;
        meta.service.known = true;
    }
    action unknown_service() {
        meta.service.known = false;
    }
    // Backbone frames name their service by I-SID.
    table by_isid {
        key = { hdr.itag.isid: exact @name("isid"); }
        actions = { service; unknown_service; }
        const default_action = unknown_service();
        size = MAX_SERVICES;
        pna_direct_counter = served;
    }
    // Customer frames by their vport and outer tag (0 when untagged).
    action customer_service(ServiceIndex_t index, Isid_t isid) {
        meta.service.index = index;
        meta.service.isid = isid;
        meta.service.known = true;
    }
    table by_vport {
        key = {
            istd.input_port: exact @name("vport");
            hdr.cvlan[0].vid: ternary @name("vid");
        }
        actions = { customer_service; unknown_service; }
        const default_action = unknown_service();
        size = 4096;
    }

    action count_and_note() {
        packets.write(meta.service.index, packets.read(meta.service.index) + 1);
        lastDscp.write(meta.service.index, meta.dscp);
    }

    apply {
        meta.fromBackbone = istd.input_port == BACKBONE_PORT;
        if (hdr.ip.v4.isValid()) {
            meta.dscp = hdr.ip.v4.dscp;
        } else if (hdr.ip.v6.isValid()) {
            meta.dscp = hdr.ip.v6.dscp;
        } else {
            meta.dscp = 0;
        }
        if (istd.parser_error != error.NoError) {
            send_to_port(QUARANTINE_VPORT);
        } else if (meta.fromBackbone) {
            if (hdr.itag.isValid()) by_isid.apply();
            if (meta.service.known) {
                peer.write(meta.service.index, hdr.b_ethernet.srcAddr);
                count_and_note();
                // The customer frame leaves with its outer tag set to the
                // service's VLAN; an untagged one gets a tag.
                if (!hdr.cvlan[0].isValid()) {
                    hdr.cvlan[0].setValid();
                    hdr.cvlan[0].pcp = hdr.itag.pcp;
                    hdr.cvlan[0].dei = 0;
                    hdr.cvlan[0].etherType = hdr.c_ethernet.etherType;
                    hdr.c_ethernet.etherType = ETHERTYPE_CTAG;
                }
                hdr.cvlan[0].vid = meta.service.customerVid;
                hdr.b_ethernet.setInvalid();
                hdr.btag.setInvalid();
                hdr.itag.setInvalid();
                send_to_port(meta.service.vport);
            } else {
                send_to_port(QUARANTINE_VPORT);
            }
        } else {
            // From a vport the parser read the customer's Ethernet header
            // as the first one: it moves behind new backbone headers.
            by_vport.apply();
            if (meta.service.known) {
                count_and_note();
                hdr.c_ethernet = hdr.b_ethernet;
                hdr.b_ethernet.dstAddr = peer.read(meta.service.index);
                hdr.b_ethernet.srcAddr = localBmac;
                hdr.b_ethernet.etherType = ETHERTYPE_BTAG;
                hdr.btag.setValid();
                hdr.btag.pcp = 0;
                hdr.btag.dei = 0;
                hdr.btag.vid = 100;
                hdr.btag.etherType = ETHERTYPE_ITAG;
                hdr.itag.setValid();
                hdr.itag.pcp = 0;
                hdr.itag.dei = 0;
                hdr.itag.uca = 0;
                hdr.itag.reserved = 0;
                hdr.itag.isid = meta.service.isid;
                send_to_port(BACKBONE_PORT);
            } else {
                send_to_port(QUARANTINE_VPORT);
            }
        }
    }
}

control EdgeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.b_ethernet);
        pkt.emit(hdr.btag);
        pkt.emit(hdr.itag);
        pkt.emit(hdr.c_ethernet);
        pkt.emit(hdr.cvlan);
        pkt.emit(hdr.ip);
    }
}

PNA_NIC(EdgeParser(), EdgeControl(), EdgeDeparser()) main;
