// A VXLAN gateway in P4_14 between a VLAN access side and an IPv4 VXLAN
// fabric. From the access side a frame's (port, VLAN) names its VNI; the
// inner frame is bridged by (VNI, MAC) to a remote tunnel endpoint, and
// the outer IPv4, UDP and VXLAN headers are added in front (the UDP
// source port is a hash of the inner frame, for the fabric's ECMP). From
// the fabric the outer headers are checked and taken off, and the inner
// frame is bridged onto its VLAN. Unknown destinations are flooded to the
// VNI's replication group; new source MACs are learnt by digest. The
// remote endpoints are reached through an action selector over the
// fabric uplinks. Bytes per VNI are counted, and the fabric's uplinks are
// policed per endpoint.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type vlan_tag_t {
    fields {
        pcp : 3;
        cfi : 1;
        vid : 12;
        etherType : 16;
    }
}

header_type ipv4_t {
    fields {
        version : 4;
        ihl : 4;
        diffserv : 8;
        totalLen : 16;
        identification : 16;
        flags : 3;
        fragOffset : 13;
        ttl : 8;
        protocol : 8;
        hdrChecksum : 16;
        srcAddr : 32;
        dstAddr : 32;
    }
}

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type vxlan_t {
    fields {
        flags : 8;
        reserved : 24;
        vni : 24;
        reserved2 : 8;
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header_type gateway_metadata_t {
    fields {
        vni : 24;
        vid : 12;
        from_fabric : 1;
        learn : 1;
        tep : 16;
        entropy : 16;
        color : 2;
        inner_len : 16;
    }
}

header ethernet_t outer_ethernet;
header ipv4_t outer_ipv4;
header udp_t outer_udp;
header vxlan_t vxlan;
header ethernet_t ethernet;
header vlan_tag_t vlan_tag;
metadata intrinsic_metadata_t intrinsic_metadata;
metadata gateway_metadata_t gw;

@pragma parser_value_set_size 4
parser_value_set vxlan_udp_ports;

// The fabric side carries VXLAN, the access side plain Ethernet: the
// port decides which, before anything is read.
parser start {
    return select(standard_metadata.ingress_port) {
        0x000 mask 0x180 : parse_outer_ethernet;
        default : parse_ethernet;
    }
}

parser parse_outer_ethernet {
    extract(outer_ethernet);
    return select(latest.etherType) {
        0x0800 : parse_outer_ipv4;
        default : ingress;
    }
}

parser parse_outer_ipv4 {
    extract(outer_ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00011 : parse_outer_udp;
        default : ingress;
    }
}

parser parse_outer_udp {
    extract(outer_udp);
    return select(latest.dstPort) {
        vxlan_udp_ports : parse_vxlan;
        default : ingress;
    }
}

parser parse_vxlan {
    extract(vxlan);
    set_metadata(gw.from_fabric, 1);
    set_metadata(gw.vni, latest.vni);
    return parse_ethernet;
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag);
    set_metadata(gw.vid, latest.vid);
    return ingress;
}

field_list outer_ipv4_fields {
    outer_ipv4.version;
    outer_ipv4.ihl;
    outer_ipv4.diffserv;
    outer_ipv4.totalLen;
    outer_ipv4.identification;
    outer_ipv4.flags;
    outer_ipv4.fragOffset;
    outer_ipv4.ttl;
    outer_ipv4.protocol;
    outer_ipv4.srcAddr;
    outer_ipv4.dstAddr;
}

field_list_calculation outer_ipv4_checksum {
    input {
        outer_ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field outer_ipv4.hdrChecksum {
    verify outer_ipv4_checksum if (valid(outer_ipv4));
    update outer_ipv4_checksum if (valid(outer_ipv4));
}

field_list inner_l2_fields {
    ethernet.dstAddr;
    ethernet.srcAddr;
    ethernet.etherType;
}

field_list entropy_fields {
    inner_l2_fields;
    gw.vni;
}

field_list_calculation entropy_hash {
    input {
        entropy_fields;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list tep_fields {
    gw.tep;
    gw.entropy;
}

field_list_calculation tep_hash {
    input {
        tep_fields;
    }
    algorithm : crc16;
    output_width : 10;
}

field_list mac_learn_digest {
    gw.vni;
    ethernet.srcAddr;
    standard_metadata.ingress_port;
    gw.from_fabric;
}

counter vni_bytes {
    type : bytes;
    instance_count : 4096;
    min_width : 32;
}

meter tep_policer {
    type : bytes;
    instance_count : 1024;
}

counter bridge_hits {
    type : packets;
    direct : bridge;
}

register tep_last_seen {
    width : 48;
    instance_count : 1024;
}

action _drop() {
    drop();
}

action keep() {
    no_op();
}

action set_vni(vni) {
    modify_field(gw.vni, vni);
}

table access_vni {
    reads {
        standard_metadata.ingress_port : exact;
        vlan_tag : valid;
        gw.vid : exact;
    }
    actions {
        set_vni;
        _drop;
    }
    default_action : _drop;
    size : 4096;
}

action decap() {
    remove_header(outer_ethernet);
    remove_header(outer_ipv4);
    remove_header(outer_udp);
    remove_header(vxlan);
}

table fabric_term {
    reads {
        outer_ipv4.dstAddr : exact;
        vxlan.vni : exact;
        vxlan.flags mask 0x08 : exact;
    }
    actions {
        decap;
        _drop;
    }
    default_action : _drop;
    size : 4096;
}

action learn() {
    modify_field(gw.learn, 1);
    generate_digest(1, mac_learn_digest);
}

table mac_learn {
    reads {
        gw.vni : exact;
        ethernet.srcAddr : exact;
    }
    actions {
        learn;
        keep;
    }
    default_action : learn;
    size : 65536;
}

action tep_seen(slot) {
    register_write(tep_last_seen, slot, intrinsic_metadata.ingress_global_timestamp);
}

table tep_learn {
    reads {
        outer_ipv4.srcAddr : exact;
    }
    actions {
        tep_seen;
        keep;
    }
    size : 1024;
}

action to_access(port, vid) {
    modify_field(standard_metadata.egress_spec, port);
    add_header(vlan_tag);
    modify_field(vlan_tag.vid, vid);
    modify_field(vlan_tag.etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x8100);
}

action to_tep(tep) {
    modify_field(gw.tep, tep);
    modify_field_with_hash_based_offset(gw.entropy, 49152, entropy_hash, 16384);
}

action flood_vni(group) {
    modify_field(intrinsic_metadata.mcast_grp, group);
}

table bridge {
    reads {
        gw.vni : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        to_access;
        to_tep;
        flood_vni;
        _drop;
    }
    size : 65536;
}

table unknown_flood {
    reads {
        gw.vni : exact;
    }
    actions {
        flood_vni;
        _drop;
    }
    default_action : _drop;
    size : 4096;
}

action encap(port, tep_ip, src_ip, dmac, smac) {
    modify_field(standard_metadata.egress_spec, port);
    // The inner frame goes untagged into the tunnel.
    remove_header(vlan_tag);
    add_header(outer_ethernet);
    modify_field(outer_ethernet.dstAddr, dmac);
    modify_field(outer_ethernet.srcAddr, smac);
    modify_field(outer_ethernet.etherType, 0x0800);
    add_header(outer_ipv4);
    modify_field(outer_ipv4.version, 4);
    modify_field(outer_ipv4.ihl, 5);
    modify_field(outer_ipv4.ttl, 64);
    modify_field(outer_ipv4.protocol, 17);
    modify_field(outer_ipv4.srcAddr, src_ip);
    modify_field(outer_ipv4.dstAddr, tep_ip);
    modify_field(outer_ipv4.flags, 2);
    // 20 + 8 + 8 + 14 bytes of headers in front of the inner payload.
    add(outer_ipv4.totalLen, standard_metadata.packet_length, 36);
    add_header(outer_udp);
    modify_field(outer_udp.srcPort, gw.entropy);
    modify_field(outer_udp.dstPort, 4789);
    add(outer_udp.length_, standard_metadata.packet_length, 16);
    modify_field(outer_udp.checksum, 0);
    add_header(vxlan);
    modify_field(vxlan.flags, 0x08);
    modify_field(vxlan.vni, gw.vni);
    execute_meter(tep_policer, gw.tep, gw.color);
}

action_selector uplink_selector {
    selection_key : tep_hash;
    selection_mode : fair;
}

action_profile uplinks {
    actions {
        encap;
        _drop;
    }
    size : 4096;
    dynamic_action_selection : uplink_selector;
}

table tep_route {
    reads {
        gw.tep : exact;
    }
    action_profile : uplinks;
    size : 1024;
}

action count_vni() {
    count(vni_bytes, gw.vni);
}

table vni_stats {
    actions {
        count_vni;
    }
    default_action : count_vni;
    size : 1;
}

table red_drop {
    reads {
        gw.color : exact;
    }
    actions {
        _drop;
        keep;
    }
    size : 4;
}

control ingress {
    if (gw.from_fabric == 1) {
        apply(tep_learn);
        apply(fabric_term);
    } else {
        apply(access_vni);
    }
    if (valid(ethernet) and not valid(outer_ipv4)) {
        apply(mac_learn);
        apply(bridge) {
            hit {
                apply(vni_stats);
            }
            miss {
                apply(unknown_flood);
            }
        }
        if (gw.tep != 0) {
            apply(tep_route);
            apply(red_drop);
        }
    }
}

control egress {
}
