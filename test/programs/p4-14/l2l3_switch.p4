// An L2/L3 switch in P4_14: VLAN-tagged Ethernet, IPv4 routing through an
// ECMP selector, MAC learning by digest, per-port policing, a mirror of
// sampled packets and a resubmit for packets that need a second lookup.
// It uses every family of primitives the converter knows.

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

header_type tcp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        seqNo : 32;
        ackNo : 32;
        dataOffset : 4;
        res : 4;
        flags : 8;
        window : 16;
        checksum : 16;
        urgentPtr : 16;
    }
}

header_type switch_metadata_t {
    fields {
        bd : 16;
        vrf : 12;
        nexthop : 16;
        ecmp_hash : 16;
        color : 2;
        learn : 1;
        resubmitted : 1;
        mirror_session : 10;
        seen : 32;
        sample : 8;
        drop_count : 8 (saturating);
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag[2];
header ipv4_t ipv4;
header tcp_t tcp;
header ethernet_t outer_ethernet;
metadata switch_metadata_t meta;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    return parse_ethernet;
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100, 0x9100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag[next]);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        0x000006 : parse_tcp;
        default : ingress;
    }
}

parser parse_tcp {
    extract(tcp);
    set_metadata(meta.sample, 1);
    return ingress;
}

field_list ipv4_checksum_list {
    ipv4.version;
    ipv4.ihl;
    ipv4.diffserv;
    ipv4.totalLen;
    ipv4.identification;
    ipv4.flags;
    ipv4.fragOffset;
    ipv4.ttl;
    ipv4.protocol;
    ipv4.srcAddr;
    ipv4.dstAddr;
}

field_list_calculation ipv4_checksum {
    input {
        ipv4_checksum_list;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum;
    update ipv4_checksum;
}

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    tcp.srcPort;
    tcp.dstPort;
}

field_list_calculation flow_hash {
    input {
        flow_fields;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list learn_fields {
    ethernet.srcAddr;
    meta.bd;
    standard_metadata.ingress_port;
}

field_list mirror_fields {
    meta.mirror_session;
    meta.bd;
}

field_list resubmit_fields {
    meta.resubmitted;
}

counter port_packets {
    type : packets;
    instance_count : 512;
}

counter route_stats {
    type : packets_and_bytes;
    direct : ipv4_route;
}

meter port_policer {
    type : bytes;
    instance_count : 512;
}

meter bd_policer {
    type : packets;
    direct : bd_map;
    result : meta.color;
}

register flow_seen {
    width : 32;
    instance_count : 65536;
}

action_selector ecmp_selector {
    selection_key : flow_hash;
}

action_profile ecmp_profile {
    actions {
        set_nexthop;
        route_drop;
    }
    size : 1024;
    dynamic_action_selection : ecmp_selector;
}

action no_action() {
    no_op();
}

action keep_vlan() {
    no_op();
}

action l2_skip() {
    no_op();
}

action l3_skip() {
    no_op();
}

action drop_unknown() {
    drop();
}

action route_drop() {
    add_to_field(meta.drop_count, 1);
    drop();
}

action drop_packet() {
    add_to_field(meta.drop_count, 1);
    drop();
}

action set_bd(bd, vrf) {
    modify_field(meta.bd, bd);
    modify_field(meta.vrf, vrf);
    count(port_packets, standard_metadata.ingress_port);
    execute_meter(port_policer, standard_metadata.ingress_port, meta.color);
}

action strip_vlan() {
    modify_field(ethernet.etherType, vlan_tag[0].etherType);
    pop(vlan_tag, 1);
}

action learn_mac() {
    modify_field(meta.learn, 1);
    generate_digest(1, learn_fields);
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood() {
    modify_field(intrinsic_metadata.mcast_grp, meta.bd);
}

action set_ecmp_hash() {
    modify_field_with_hash_based_offset(meta.ecmp_hash, 0, flow_hash, 65536);
}

action set_nexthop(nexthop, dmac) {
    modify_field(meta.nexthop, nexthop);
    modify_field(ethernet.dstAddr, dmac);
    subtract_from_field(ipv4.ttl, 1);
}

action rewrite_smac(smac) {
    modify_field(ethernet.srcAddr, smac);
    modify_field(ipv4.diffserv, 0xfc, 0xfc);
}

action track_flow(index) {
    register_read(meta.seen, flow_seen, index);
    add(meta.seen, meta.seen, 1);
    register_write(flow_seen, index, meta.seen);
    bit_and(meta.sample, meta.sample, 0x1);
    shift_left(meta.ecmp_hash, meta.ecmp_hash, 2);
}

action mirror_sample(session) {
    modify_field(meta.mirror_session, session);
    clone_ingress_pkt_to_egress(session, mirror_fields);
}

action send_again() {
    modify_field(meta.resubmitted, 1);
    resubmit(resubmit_fields);
}

action push_outer_vlan(vid) {
    add_header(vlan_tag[0]);
    modify_field(vlan_tag[0].vid, vid);
    modify_field(vlan_tag[0].etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x8100);
}

action encap_copy() {
    add_header(outer_ethernet);
    copy_header(outer_ethernet, ethernet);
}

action trim(length) {
    truncate(length);
}

table port_vlan {
    reads {
        standard_metadata.ingress_port : exact;
        vlan_tag[0] : valid;
        vlan_tag[0].vid : ternary;
    }
    actions {
        set_bd;
        drop_packet;
    }
    size : 4096;
}

table bd_map {
    reads {
        meta.bd : exact;
    }
    actions {
        keep_vlan;
        strip_vlan;
    }
    size : 4096;
}

table smac {
    reads {
        meta.bd : exact;
        ethernet.srcAddr : exact;
    }
    actions {
        l2_skip;
        learn_mac;
    }
    size : 8192;
}

table dmac {
    reads {
        meta.bd : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        flood;
        drop_unknown;
    }
    size : 8192;
}

table ecmp_hash {
    actions {
        set_ecmp_hash;
    }
    size : 1;
}

table ipv4_route {
    reads {
        meta.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    action_profile : ecmp_profile;
    size : 16384;
}

table flow_track {
    reads {
        ipv4.srcAddr : exact;
        ipv4.dstAddr mask 0xffffff00 : exact;
    }
    actions {
        track_flow;
        l3_skip;
    }
    size : 1024;
}

table sampler {
    reads {
        meta.sample : exact;
    }
    actions {
        mirror_sample;
        send_again;
        l2_skip;
    }
    size : 16;
}

table egress_rewrite {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        rewrite_smac;
        push_outer_vlan;
        encap_copy;
        trim;
        no_action;
    }
    size : 512;
}

control l2 {
    apply(smac);
    apply(dmac) {
        flood {
            apply(sampler);
        }
    }
}

control l3 {
    apply(ecmp_hash);
    apply(ipv4_route) {
        hit {
            apply(flow_track);
        }
    }
}

control ingress {
    apply(port_vlan);
    apply(bd_map);
    if (valid(ipv4) and ipv4.ttl > 1) {
        l3();
    } else {
        l2();
    }
}

control egress {
    apply(egress_rewrite);
}
