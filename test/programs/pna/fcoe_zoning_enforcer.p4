// An FCoE forwarder's data path on the NIC of a converged storage switch.
// Fibre Channel frames in Ethernet (ethertype 0x8906) must come on one of
// the fabric's FCoE VLANs; the FCoE header is read, then the Fibre Channel
// frame header and, for extended link services, the command byte. A
// frame's Ethernet source must be the fabric-provided address its FC_ID
// was given (the fabric's FC-MAP, then the FC_ID), which a sub-control
// checks. Frames to the well-known fabric services, and all FIP frames
// (ethertype 0x8914: discovery, login, keep-alives), go to the FCF's
// control vport. Other frames must be allowed by the zoning table (source
// and destination FC_ID, with the FC-4 type as a ternary key), counted per
// zone member pair, and are routed on the destination's domain by a
// longest-prefix table; an exchange picks one of the route's inter-switch
// links by a hash of its ids so that its frames stay in order. Each fabric
// keeps the last refused pair in a register for the operator.
#include <core.p4>
#include <pna.p4>

const bit<16> ETHERTYPE_VLAN = 0x8100;
const bit<16> ETHERTYPE_FCOE = 0x8906;
const bit<16> ETHERTYPE_FIP  = 0x8914;
const bit<8>  R_CTL_ELS_REQ = 0x22;
const bit<8>  FC_TYPE_ELS = 0x01;
const bit<24> FC_WELL_KNOWN = 0xfffff0;
const PortId_t FCF_VPORT = (PortId_t) 32w0x300;

typedef bit<8> FabricId_t;

header ethernet_t { bit<48> dstAddr; bit<48> srcAddr; bit<16> etherType; }
header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> etherType; }

header fcoe_t {
    bit<4>   version;
    bit<100> reserved;
    bit<8>   sof;
}

header fc_t {
    bit<8>  r_ctl;
    bit<24> d_id;
    bit<8>  cs_ctl;
    bit<24> s_id;
    bit<8>  type;
    bit<24> f_ctl;
    bit<8>  seq_id;
    bit<8>  df_ctl;
    bit<16> seq_cnt;
    bit<16> ox_id;
    bit<16> rx_id;
    bit<32> parameter;
}

header els_t { bit<8> command; bit<24> reserved; }

header fip_t {
    bit<4>  version;
    bit<12> reserved;
    bit<16> op;
    bit<8>  reserved2;
    bit<8>  subcode;
    bit<16> descLen;
    bit<16> flags;
}

struct headers_t {
    ethernet_t ethernet;
    vlan_t     vlan;
    fcoe_t     fcoe;
    fc_t       fc;
    els_t      els;
    fip_t      fip;
}

struct metadata_t {
    bool       to_services;
    FabricId_t fabric;
    bit<24>    fc_map;
    bit<48>    fcf_mac;
    bit<16>    link_base;
    bit<16>    links;
}

parser FcoeParser(packet_in pkt, out headers_t hdr, inout metadata_t meta,
                  in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.etherType) {
            ETHERTYPE_VLAN: parse_vlan;
            ETHERTYPE_FIP:  parse_fip;
            default: accept;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.etherType) {
            ETHERTYPE_FCOE: parse_fcoe;
            ETHERTYPE_FIP:  parse_fip;
            default: accept;
        }
    }
    state parse_fip { pkt.extract(hdr.fip); transition accept; }
    state parse_fcoe {
        pkt.extract(hdr.fcoe);
        transition select(hdr.fcoe.version) {
            0: parse_fc;
            default: accept;
        }
    }
    state parse_fc {
        pkt.extract(hdr.fc);
        // Addresses 0xFFFFF0 and up are the fabric's own services.
        transition select(hdr.fc.d_id, hdr.fc.r_ctl, hdr.fc.type) {
            (FC_WELL_KNOWN &&& 0xfffff0, R_CTL_ELS_REQ, FC_TYPE_ELS): parse_service_els;
            (FC_WELL_KNOWN &&& 0xfffff0, _, _): parse_service;
            (_, R_CTL_ELS_REQ, FC_TYPE_ELS): parse_els;
            default: accept;
        }
    }
    state parse_service_els {
        meta.to_services = true;
        transition parse_els;
    }
    state parse_service {
        meta.to_services = true;
        transition accept;
    }
    state parse_els { pkt.extract(hdr.els); transition accept; }
}

// An ENode's MAC address is the fabric's FC-MAP followed by its FC_ID.
control FpmaCheck(in bit<48> mac, in bit<24> fc_id, in bit<24> fc_map, out bool ok) {
    apply {
        ok = mac[47:24] == fc_map && mac[23:0] == fc_id;
    }
}

control FcoeControl(inout headers_t hdr, inout metadata_t meta,
                    in pna_main_input_metadata_t istd,
                    inout pna_main_output_metadata_t ostd) {
    DirectCounter<bit<64>>(PNA_CounterType_t.PACKETS_AND_BYTES) zone_traffic;
    Register<bit<48>, FabricId_t>(256) last_refused;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) exchange_hash;
    FpmaCheck() source_check;

    action fcoe_vlan(FabricId_t fabric, bit<24> fc_map, bit<48> fcf_mac) {
        meta.fabric = fabric;
        meta.fc_map = fc_map;
        meta.fcf_mac = fcf_mac;
    }
    action not_fcoe() { drop_packet(); }
    table fabrics {
        key = { hdr.vlan.vid : exact @name("vlan"); }
        actions = { fcoe_vlan; @defaultonly not_fcoe; }
        const default_action = not_fcoe();
        size = 64;
    }

    action permit() { zone_traffic.count(); }
    action refuse() {
        zone_traffic.count();
        last_refused.write(meta.fabric, hdr.fc.s_id ++ hdr.fc.d_id);
        drop_packet();
    }
    table zoning {
        key = {
            meta.fabric  : exact @name("fabric");
            hdr.fc.s_id  : exact @name("source");
            hdr.fc.d_id  : exact @name("destination");
            hdr.fc.type  : ternary @name("fc4_type");
        }
        actions = { permit; refuse; }
        default_action = refuse();
        pna_direct_counter = zone_traffic;
        size = 16384;
    }

    action route(bit<16> link_base, bit<16> links, bit<48> next_fcf) {
        meta.link_base = link_base;
        meta.links = links;
        hdr.ethernet.dstAddr = next_fcf;
    }
    action local_enode(PortId_t port) {
        meta.links = 0;
        hdr.ethernet.dstAddr = meta.fc_map ++ hdr.fc.d_id;
        send_to_port(port);
    }
    action unreachable() { drop_packet(); }
    table routes {
        key = {
            meta.fabric  : exact @name("fabric");
            hdr.fc.d_id  : lpm @name("destination");
        }
        actions = { route; local_enode; unreachable; }
        const default_action = unreachable();
        size = 1024;
    }

    apply {
        if (hdr.fip.isValid()) {
            send_to_port(FCF_VPORT);
            return;
        }
        if (!hdr.fc.isValid() || istd.parser_error != error.NoError) {
            drop_packet();
            return;
        }
        if (!fabrics.apply().hit) {
            return;
        }
        bool genuine;
        source_check.apply(hdr.ethernet.srcAddr, hdr.fc.s_id, meta.fc_map, genuine);
        if (!genuine) {
            last_refused.write(meta.fabric, hdr.fc.s_id ++ hdr.fc.d_id);
            drop_packet();
            return;
        }
        if (meta.to_services) {
            send_to_port(FCF_VPORT);
            return;
        }
        switch (zoning.apply().action_run) {
            refuse: { return; }
            default: {}
        }
        routes.apply();
        if (meta.links != 0) {
            bit<16> link = exchange_hash.get_hash(meta.link_base,
                { hdr.fc.s_id, hdr.fc.d_id, hdr.fc.ox_id }, meta.links);
            send_to_port((PortId_t) (bit<32>) link);
        }
        hdr.ethernet.srcAddr = meta.fcf_mac;
    }
}

control FcoeDeparser(packet_out pkt, inout headers_t hdr, in metadata_t meta,
                     in pna_main_output_metadata_t ostd) {
    apply {
        pkt.emit(hdr.ethernet);
        pkt.emit(hdr.vlan);
        pkt.emit(hdr.fip);
        pkt.emit(hdr.fcoe);
        pkt.emit(hdr.fc);
        pkt.emit(hdr.els);
    }
}

PNA_NIC(FcoeParser(), FcoeControl(), FcoeDeparser()) main;
