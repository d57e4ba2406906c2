// Metro Ethernet aggregation switch with 802.1ad (QinQ), in P4_14. Customer
// ports take single-tagged or untagged frames and push the provider tag of
// their service; network ports carry double-tagged frames, and the egress
// side pops the service tag again towards the customer. Broadcast and
// unknown-unicast floods are rate limited per port by storm-control meters,
// source MACs the bridge does not know are reported to the control plane,
// and frames on monitored services are mirrored to an analyser session.
// OAM frames (CFM, ethertype 0x8902) addressed to the switch go to the CPU
// port after a resubmit that keeps their service id.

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
        dei : 1;
        vid : 12;
        etherType : 16;
    }
}

header_type cfm_t {
    fields {
        mdLevel : 3;
        version : 5;
        opCode : 8;
        flags : 8;
        tlvOffset : 8;
    }
}

header_type ipv4_t {
    fields {
        version : 4;
        ihl : 4;
        dscp : 6;
        ecn : 2;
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

header_type bridge_metadata_t {
    fields {
        service_id : 16;
        s_vid : 12;
        c_vid : 12;
        port_role : 2;
        learn : 1;
        flood : 1;
        storm_color : 2;
        cos_color : 2;
        mirror : 1;
        oam_pass : 1;
        cos : 3;
        tag_count : 2;
        hash : 16;
        drop_reason : 8 (saturating);
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan[2];
header cfm_t cfm;
header ipv4_t ipv4;
metadata bridge_metadata_t bridge;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x88a8, 0x8100, 0x9100 : parse_vlan;
        0x8902 : parse_cfm;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan[next]);
    set_metadata(bridge.tag_count, bridge.tag_count + 1);
    return select(latest.etherType) {
        0x8100 mask 0xefff : parse_vlan;
        0x8902 : parse_cfm;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_cfm {
    extract(cfm);
    return ingress;
}

parser parse_ipv4 {
    extract(ipv4);
    return ingress;
}

field_list ipv4_checksum_list {
    ipv4.version;
    ipv4.ihl;
    ipv4.dscp;
    ipv4.ecn;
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
    verify ipv4_checksum if (valid(ipv4));
    update ipv4_checksum if (valid(ipv4));
}

field_list mac_pair {
    ethernet.dstAddr;
    ethernet.srcAddr;
}

field_list flood_hash_fields {
    mac_pair;
    bridge.service_id;
    vlan[0].vid;
}

field_list_calculation flood_hash {
    input {
        flood_hash_fields;
    }
    algorithm : xor16;
    output_width : 16;
}

field_list learn_digest {
    ethernet.srcAddr;
    bridge.service_id;
    standard_metadata.ingress_port;
}

field_list oam_state {
    bridge.service_id;
    bridge.oam_pass;
}

field_list mirror_state {
    bridge.service_id;
    bridge.port_role;
}

counter service_frames {
    type : packets_and_bytes;
    direct : service_map;
}

counter drop_reasons {
    type : packets;
    instance_count : 256;
    min_width : 32;
    saturating;
}

meter storm_control {
    type : bytes;
    instance_count : 512;
    result : bridge.storm_color;
}

meter cos_policer {
    type : packets;
    direct : cos_policy;
    result : bridge.cos_color;
}

register flood_last_port {
    width : 9;
    instance_count : 4096;
}

action count_drop(reason) {
    modify_field(bridge.drop_reason, reason);
    count(drop_reasons, reason);
    drop();
}

action set_port_role(role, s_vid) {
    modify_field(bridge.port_role, role);
    modify_field(bridge.s_vid, s_vid);
}

action bad_port() {
    count_drop(1);
}

action customer_service(service_id, s_vid, monitored) {
    modify_field(bridge.service_id, service_id);
    modify_field(bridge.s_vid, s_vid);
    modify_field(bridge.mirror, monitored);
    modify_field(bridge.learn, 1);
}

action network_service(service_id) {
    modify_field(bridge.service_id, service_id);
    modify_field(bridge.s_vid, vlan[0].vid);
    modify_field(bridge.c_vid, vlan[1].vid);
    modify_field(bridge.learn, 1);
}

action unknown_service() {
    count_drop(2);
}

action push_service_tag() {
    push(vlan, 1);
    modify_field(vlan[0].pcp, bridge.cos);
    modify_field(vlan[0].dei, 0);
    modify_field(vlan[0].vid, bridge.s_vid);
    modify_field(vlan[0].etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x88a8);
}

action set_cos(cos) {
    modify_field(bridge.cos, cos);
}

action trust_pcp() {
    modify_field(bridge.cos, vlan[0].pcp);
}

action known_source() {
    modify_field(bridge.learn, 0);
}

action learn_source() {
    generate_digest(1, learn_digest);
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood(group) {
    modify_field(intrinsic_metadata.mcast_grp, group);
    modify_field(bridge.flood, 1);
    modify_field_with_hash_based_offset(bridge.hash, 0, flood_hash, 65536);
    execute_meter(storm_control, standard_metadata.ingress_port, bridge.storm_color);
    register_write(flood_last_port, bridge.s_vid, standard_metadata.ingress_port);
}

action oam_to_cpu(cpu_port) {
    modify_field(standard_metadata.egress_spec, cpu_port);
    modify_field(bridge.oam_pass, 1);
    resubmit(oam_state);
}

action oam_forward() {
}

action mirror_frame(session) {
    clone_ingress_pkt_to_egress(session, mirror_state);
}

action pop_service_tag() {
    modify_field(ethernet.etherType, vlan[0].etherType);
    pop(vlan, 1);
}

action keep_tags() {
}

action rewrite_customer_vid(c_vid) {
    modify_field(vlan[0].vid, c_vid, 0xfff);
}

action prune_replica() {
    drop();
}

table port_role {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_port_role;
        bad_port;
    }
    default_action : bad_port;
    size : 512;
}

table service_map {
    reads {
        bridge.port_role : exact;
        standard_metadata.ingress_port : ternary;
        vlan[0] : valid;
        vlan[0].vid : ternary;
        vlan[1].vid mask 0xfff : ternary;
    }
    actions {
        customer_service;
        network_service;
        unknown_service;
    }
    default_action : unknown_service;
    size : 8192;
}

table cos_policy {
    reads {
        bridge.service_id : exact;
        vlan[0].pcp : ternary;
        ipv4.dscp : ternary;
    }
    actions {
        set_cos;
        trust_pcp;
    }
    default_action : set_cos(0);
    size : 1024;
}

table tag_push {
    actions {
        push_service_tag;
    }
    default_action : push_service_tag;
    size : 1;
}

table smac {
    reads {
        bridge.service_id : exact;
        ethernet.srcAddr : exact;
    }
    actions {
        known_source;
        learn_source;
    }
    default_action : learn_source;
    size : 65536;
}

table dmac {
    reads {
        bridge.service_id : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        flood;
    }
    default_action : flood(1);
    size : 65536;
}

table storm_drop {
    reads {
        bridge.storm_color : exact;
        bridge.cos_color : exact;
        bridge.port_role : exact;
    }
    actions {
        count_drop;
        oam_forward;
    }
    default_action : oam_forward;
    size : 8;
}

table oam {
    reads {
        cfm.mdLevel : range;
        cfm.opCode : exact;
        bridge.oam_pass : exact;
    }
    actions {
        oam_to_cpu;
        oam_forward;
    }
    default_action : oam_forward;
    size : 64;
}

table mirror {
    reads {
        bridge.mirror : exact;
    }
    actions {
        mirror_frame;
        keep_tags;
    }
    default_action : keep_tags;
    size : 2;
}

table egress_tagging {
    reads {
        standard_metadata.egress_port : exact;
        bridge.service_id : exact;
    }
    actions {
        pop_service_tag;
        keep_tags;
    }
    default_action : keep_tags;
    size : 8192;
}

table customer_vid {
    reads {
        standard_metadata.egress_port : exact;
        bridge.c_vid : exact;
    }
    actions {
        rewrite_customer_vid;
        keep_tags;
    }
    default_action : keep_tags;
    size : 4096;
}

table replica_prune {
    reads {
        intrinsic_metadata.egress_rid : exact;
        standard_metadata.egress_port : exact;
    }
    actions {
        prune_replica;
        keep_tags;
    }
    default_action : keep_tags;
    size : 1024;
}

control ingress {
    apply(port_role);
    if (valid(cfm) and bridge.oam_pass == 0) {
        apply(oam);
    }
    apply(service_map) {
        customer_service {
            apply(cos_policy);
            if (bridge.tag_count < 2) {
                apply(tag_push);
            }
        }
        network_service {
            apply(cos_policy);
        }
    }
    if (bridge.learn == 1) {
        apply(smac);
    }
    apply(dmac) {
        miss {
            apply(storm_drop);
        }
        hit {
            if ((bridge.flood == 1 and bridge.storm_color != 0) or bridge.cos_color == 2) {
                apply(storm_drop);
            }
        }
    }
    apply(mirror);
}

control egress {
    if (intrinsic_metadata.egress_rid != 0) {
        apply(replica_prune);
    }
    apply(egress_tagging) {
        pop_service_tag {
            if (valid(vlan[0])) {
                apply(customer_vid);
            }
        }
    }
}
