// The data plane of an IEEE 802.1BR controlling bridge. Port extenders
// hang off a two-link aggregate and tag every frame with an E-TAG naming
// the extended port it entered by (the ingress E-CID). The bridge takes
// the tag off, checks that the extended port is known on that link, counts
// and meters the extended port, and switches the frame by VLAN and
// destination MAC: to another extended port (a new E-TAG naming it), to a
// group of extended ports (an E-TAG with a group E-CID and, for source
// pruning, the E-CID of the sender so that the extender does not send the
// frame back to it), or to a host vport untagged. The aggregate link is
// chosen by a hash of the addresses. The E-TAG priority becomes the class
// of service through a fixed table.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_ETAG = 0x893f;
const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_QINQ = 0x88a8;
const PortId_t UNKNOWN_DESTINATION = (PortId_t) 32w0;
const bit<32> UPLINK_BASE = 1;
const bit<16> UPLINKS = 2;
const bit<32> EXTENDED_PORTS = 4096;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
}

header etag_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> ingressEcidBase;
    bit<2>  reserved;
    bit<2>  grp;
    bit<12> ecidBase;
    bit<8>  ingressEcidExt;
    bit<8>  ecidExt;
    bit<16> etherType;
}

header vlan_t {
    bit<3>  pcp;
    bit<1>  dei;
    bit<12> vid;
    bit<16> etherType;
}

struct headers_t {
    ethernet_t ethernet;
    etag_t     etag;
    vlan_t[2]  vlan;
}

struct meta_t {
    bit<12> source_ecid;
    bit<12> vid;
    bool    from_extender;
}

parser BridgeParser(packet_in pkt, out headers_t hdr, inout meta_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_ETAG: parse_etag;
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            default: accept;
        }
    }
    state parse_etag {
        pkt.extract(hdr.etag);
        meta.from_extender = true;
        transition select(hdr.etag.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_QINQ: parse_vlan;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan.next);
        transition select(hdr.vlan.last.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            default: accept;
        }
    }
}

// The class of service of an E-TAG priority; a dropped-eligible frame goes
// one class lower.
control PriorityMap(in bit<3> pcp, in bit<1> dei, inout pna_main_output_metadata_t ostd) {
    action set_class(bit<8> cos) {
        ostd.class_of_service = (ClassOfService_t) cos;
    }
    table pcp_map {
        key = {
            pcp : ternary @name("pcp");
            dei : exact   @name("dei");
        }
        actions = { set_class; }
        const entries = {
            (3w7 &&& 3w7, 0) : set_class(7);
            (3w6 &&& 3w6, 0) : set_class(6);
            (3w6 &&& 3w6, 1) : set_class(5);
            (3w3 &&& 3w7, 0) : set_class(3);
            (_, 1)           : set_class(0);
        }
        const default_action = set_class(1);
    }
    apply {
        pcp_map.apply();
    }
}

control BridgeControl(inout headers_t hdr, inout meta_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    Counter<bit<64>, bit<12>>(EXTENDED_PORTS, PNA_CounterType_t.PACKETS_AND_BYTES) port_traffic;
    Meter<bit<12>>(EXTENDED_PORTS, PNA_MeterType_t.BYTES) port_meter;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC32) lag_hash;
    PriorityMap() priority_map;

    action known_port() {
    }
    action unknown_port() {
        drop_packet();
    }
    // The extended ports of each link of the aggregate.
    table extended_ports {
        key = {
            hdr.etag.ingressEcidBase : exact   @name("ingress_ecid");
            istd.input_port          : ternary @name("link");
            hdr.etag.isValid()       : exact   @name("tagged");
        }
        actions = { known_port; unknown_port; }
        const default_action = unknown_port();
        size = EXTENDED_PORTS;
    }

    action tag(bit<2> grp, bit<12> ecid, bit<12> ingress_ecid) {
        hdr.etag.setValid();
        hdr.etag.pcp = 0;
        hdr.etag.dei = 0;
        hdr.etag.ingressEcidBase = ingress_ecid;
        hdr.etag.reserved = 0;
        hdr.etag.grp = grp;
        hdr.etag.ecidBase = ecid;
        hdr.etag.ingressEcidExt = 0;
        hdr.etag.ecidExt = 0;
        hdr.etag.etherType = hdr.ethernet.etherType;
        hdr.ethernet.etherType = ETHERTYPE_ETAG;
        bit<16> link = lag_hash.get_hash(16w0, { hdr.ethernet.dstAddr, hdr.ethernet.srcAddr, meta.vid }, UPLINKS);
        send_to_port((PortId_t) (UPLINK_BASE + (bit<32>) link));
    }
    action to_extended_port(bit<12> ecid) {
        tag(0, ecid, 0);
    }
    action to_group(bit<12> group_ecid) {
        tag(1, group_ecid, meta.source_ecid);
    }
    action to_host(PortId_t vport) {
        send_to_port(vport);
    }
    action flood() {
        send_to_port(UNKNOWN_DESTINATION);
    }
    table l2_forward {
        key = {
            meta.vid              : exact @name("vid");
            hdr.ethernet.dstAddr  : exact @name("destination");
        }
        actions = { to_extended_port; to_group; to_host; flood; }
        const default_action = flood();
        size = 65536;
    }

    apply {
        if (hdr.vlan[0].isValid()) {
            meta.vid = hdr.vlan[0].vid;
        }
        if (meta.from_extender) {
            if (hdr.etag.grp != 0) {
                // Group E-CIDs only ever go downstream.
                drop_packet();
                exit;
            }
            meta.source_ecid = hdr.etag.ingressEcidBase;
            switch (extended_ports.apply().action_run) {
                unknown_port: {
                    exit;
                }
            }
            port_traffic.count(meta.source_ecid);
            if (port_meter.execute(meta.source_ecid) == PNA_MeterColor_t.RED) {
                drop_packet();
                exit;
            }
            priority_map.apply(hdr.etag.pcp, hdr.etag.dei, ostd);
            hdr.ethernet.etherType = hdr.etag.etherType;
            hdr.etag.setInvalid();
        }
        l2_forward.apply();
    }
}

control BridgeDeparser(packet_out pkt, inout headers_t hdr, in meta_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.etag);
        pkt.emit(hdr.vlan);
    }
}

PNA_NIC(BridgeParser(), BridgeControl(), BridgeDeparser()) main;
