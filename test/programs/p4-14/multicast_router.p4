// An IPv4 multicast router in P4_14. A group is looked up by (S,G) and
// then (*,G); the entry names the RPF interface and the replication group.
// A packet that fails the RPF check is dropped and counted, and a sample of
// them is mirrored to the controller's session. Each replica leaves with
// the source MAC and VLAN of its outgoing interface, chosen by the replica
// id in egress, and replicas whose TTL is below the interface's threshold
// are pruned. Unicast traffic goes through an ECMP action selector. Up to
// three MPLS labels may sit before the IP header (a header stack read with
// next and last); each (S,G) entry is policed by a direct meter.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type mpls_t {
    fields {
        label : 20;
        tc : 3;
        bos : 1;
        ttl : 8;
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
        options : *;
    }
    length : ihl * 4;
    max_length : 60;
}

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type mcast_metadata_t {
    fields {
        rpf_if : 10;
        in_if : 10;
        vrf : 8;
        color : 2;
        sample : 8;
        ttl_threshold : 8;
        is_mcast : 1;
        mpls_depth : 2;
        last_label : 20;
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header mpls_t mpls[3];
header ipv4_t ipv4;
header l4_ports_t l4;
metadata mcast_metadata_t mcast;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8847 : parse_mpls;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_mpls {
    extract(mpls[next]);
    return select(latest.bos) {
        0 : parse_mpls;
        1 : parse_mpls_bos;
    }
}

parser parse_mpls_bos {
    set_metadata(mcast.last_label, mpls[last].label);
    return select(current(0, 4)) {
        4 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        0x000006 mask 0x1fffff : parse_l4;
        0x000011 mask 0x1fffff : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

// A label stack deeper than three.
parser_exception p4_pe_index_out_of_bounds {
    drop;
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
    ipv4.options;
}

field_list_calculation ipv4_checksum {
    input {
        ipv4_checksum_list;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum if (ipv4.ihl == 5);
    update ipv4_checksum if (valid(ipv4));
}

field_list ecmp_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    l4.srcPort;
    l4.dstPort;
}

field_list_calculation ecmp_hash {
    input {
        ecmp_fields;
    }
    algorithm : crc16;
    output_width : 14;
}

field_list rpf_mirror_fields {
    mcast.in_if;
    mcast.rpf_if;
    standard_metadata.ingress_port;
}

counter rpf_failures {
    type : packets;
    instance_count : 1024;
}

counter sg_packets {
    type : packets_and_bytes;
    direct : mroute_sg;
}

meter sg_policer {
    type : bytes;
    direct : mroute_sg;
    result : mcast.color;
}

register group_last_seen {
    width : 48;
    instance_count : 4096;
}

action _drop() {
    drop();
}

action keep() {
    no_op();
}

action set_in_if(in_if, vrf) {
    modify_field(mcast.in_if, in_if);
    modify_field(mcast.vrf, vrf);
}

table port_to_if {
    reads {
        standard_metadata.ingress_port : exact;
        mpls[0] : valid;
        mcast.last_label : ternary;
    }
    actions {
        set_in_if;
        _drop;
    }
    default_action : _drop;
    size : 1024;
}

action pop_all_labels() {
    pop(mpls, 3);
    modify_field(ethernet.etherType, 0x0800);
}

table mpls_term {
    reads {
        mpls[0] : valid;
    }
    actions {
        pop_all_labels;
        keep;
    }
    size : 2;
}

action replicate(rpf_if, group, slot) {
    modify_field(mcast.rpf_if, rpf_if);
    modify_field(intrinsic_metadata.mcast_grp, group);
    modify_field(mcast.is_mcast, 1);
    register_write(group_last_seen, slot, intrinsic_metadata.ingress_global_timestamp);
}

table mroute_sg {
    reads {
        mcast.vrf : exact;
        ipv4.srcAddr : exact;
        ipv4.dstAddr : exact;
    }
    actions {
        replicate;
        _drop;
    }
    size : 8192;
}

table mroute_g {
    reads {
        mcast.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    actions {
        replicate;
        _drop;
    }
    default_action : _drop;
    size : 4096;
}

action rpf_fail() {
    count(rpf_failures, mcast.in_if);
    drop();
}

action rpf_fail_mirror(session) {
    count(rpf_failures, mcast.in_if);
    clone_ingress_pkt_to_egress(session, rpf_mirror_fields);
    drop();
}

table rpf_check {
    reads {
        mcast.in_if mask 0x3ff : exact;
    }
    actions {
        rpf_fail;
        rpf_fail_mirror;
    }
    default_action : rpf_fail;
    size : 1024;
}

action police_red() {
    drop();
}

table sg_color {
    reads {
        mcast.color : exact;
    }
    actions {
        police_red;
        keep;
    }
    size : 4;
}

action set_nhop(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    subtract_from_field(ipv4.ttl, 1);
}

action_selector ecmp_selector {
    selection_key : ecmp_hash;
}

action_profile ecmp_profile {
    actions {
        set_nhop;
        _drop;
    }
    size : 1024;
    dynamic_action_selection : ecmp_selector;
}

table unicast {
    reads {
        mcast.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    action_profile : ecmp_profile;
    size : 16384;
}

// Egress: one entry per (group, replica id) names the interface.
action rewrite_replica(smac, ttl_threshold) {
    modify_field(ethernet.srcAddr, smac);
    modify_field(mcast.ttl_threshold, ttl_threshold);
    subtract_from_field(ipv4.ttl, 1);
    // 01:00:5e and the low 23 bits of the group.
    modify_field(ethernet.dstAddr, 0x01005e000000);
    modify_field(ethernet.dstAddr, ipv4.dstAddr, 0x7fffff);
}

table replica {
    reads {
        intrinsic_metadata.mcast_grp : exact;
        intrinsic_metadata.egress_rid : exact;
    }
    actions {
        rewrite_replica;
        _drop;
    }
    default_action : _drop;
    size : 16384;
}

action prune() {
    drop();
}

table ttl_prune {
    actions {
        prune;
    }
    default_action : prune;
    size : 1;
}

control ingress {
    apply(port_to_if) {
        set_in_if {
            apply(mpls_term);
            if (valid(ipv4) and ipv4.ttl > 1) {
                if ((ipv4.dstAddr & 0xf0000000) == 0xe0000000) {
                    apply(mroute_sg) {
                        miss {
                            apply(mroute_g);
                        }
                    }
                    if (mcast.is_mcast == 1 and mcast.rpf_if != mcast.in_if) {
                        apply(rpf_check);
                    } else {
                        apply(sg_color);
                    }
                } else {
                    apply(unicast);
                }
            }
        }
    }
}

control egress {
    if (standard_metadata.instance_type == 0 and mcast.is_mcast == 1) {
        apply(replica) {
            rewrite_replica {
                if (ipv4.ttl < mcast.ttl_threshold) {
                    apply(ttl_prune);
                }
            }
        }
    }
}
