// A NIC that serves tenants behind VLANs, some of them grouped in zones.
// A tenant filter is a control built for one VLAN: it lets the tenant's
// frames through its allow list and hands them to a policer of a fixed
// class, which remarks the DSCP per flow. A zone is built around one
// tenant filter of its own and stamps the zone into the metadata. The
// main control serves one tenant directly and one zone, so the filter is
// built for two VLANs, once inside the zone, and both builds share the
// policer of class 1 with the filter as written.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_IPV4 = 0x0800;

header ethernet_t {
    bit<48> dstAddr;
    bit<48> srcAddr;
    bit<16> etherType;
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
    bit<32> fragment;
    bit<8>  ttl;
    bit<8>  protocol;
    bit<16> checksum;
    bit<32> srcAddr;
    bit<32> dstAddr;
}

struct headers_t {
    ethernet_t eth;
    vlan_t     vlan;
    ipv4_t     ipv4;
}

struct metadata_t {
    bit<8>  zone;
    bit<8>  verdict;
    bit<8>  policed;
}

parser IpParser(packet_in pkt, inout headers_t hdr) {
    state start {
        pkt.extract(hdr.ipv4);
        transition accept;
    }
}

parser TenantParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                    in pna_main_parser_input_metadata_t istd) {
    IpParser() ip;
    state start {
        pkt.extract(hdr.eth);
        transition select(hdr.eth.etherType) {
            ETHERTYPE_VLAN: vlan;
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_IPV4: ipv4;
            default: accept;
        }
    }
    state ipv4 {
        ip.apply(pkt, hdr);
        transition accept;
    }
}

// Remarks the DSCP of the flows the control plane names, for one class.
control Policer(inout headers_t hdr, inout metadata_t meta)(bit<8> cls) {
    action remark(bit<6> dscp) {
        hdr.ipv4.dscp = dscp;
        meta.policed = cls;
    }
    table marks {
        key = {
            hdr.ipv4.srcAddr : exact;
            hdr.ipv4.dscp    : exact;
        }
        actions = { remark; NoAction; }
        default_action = NoAction();
    }
    apply {
        if (hdr.ipv4.isValid()) {
            marks.apply();
        }
    }
}

control TenantFilter(inout headers_t hdr, inout metadata_t meta)(bit<12> vlan) {
    Policer(8w1) best_effort;
    action allow() {
        meta.verdict = 1;
    }
    action refuse() {
        meta.verdict = 2;
    }
    table allowed {
        key = {
            hdr.ipv4.srcAddr : lpm;
        }
        actions = { allow; refuse; }
        default_action = refuse();
    }
    apply {
        if (hdr.vlan.isValid() && hdr.vlan.vid == vlan && hdr.ipv4.isValid()) {
            switch (allowed.apply().action_run) {
                allow: {
                    best_effort.apply(hdr, meta);
                }
            }
        }
    }
}

control Zone(inout headers_t hdr, inout metadata_t meta)(bit<8> zone) {
    TenantFilter(12w100) tenant;
    apply {
        tenant.apply(hdr, meta);
        if (meta.verdict == 1) {
            meta.zone = zone;
        }
    }
}

control TenantControl(inout headers_t hdr, inout metadata_t meta,
                      in pna_main_input_metadata_t istd,
                      inout pna_main_output_metadata_t ostd) {
    TenantFilter(12w200) direct;
    Zone(8w7) dmz;
    action forward(PortId_t port) {
        send_to_port(port);
    }
    table ports {
        key = {
            meta.zone    : exact;
            meta.verdict : exact;
        }
        actions = { forward; NoAction; }
        default_action = NoAction();
    }
    apply {
        meta.verdict = 0;
        meta.zone = 0;
        meta.policed = 0;
        direct.apply(hdr, meta);
        dmz.apply(hdr, meta);
        ports.apply();
    }
}

control TenantDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                       in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.eth);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.ipv4);
    }
}

PNA_NIC(TenantParser(), TenantControl(), TenantDeparser()) main;
