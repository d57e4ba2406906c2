// Top-of-rack switch of a data-centre fabric, in P4_14. Server-facing
// ports carry untagged IPv4 and IPv6; routes towards the spines resolve to
// ECMP groups, whose members are picked by a flow hash: a 16-bit CRC of the
// IPv4 five-tuple, a 32-bit CRC of the IPv6 flow fields, and an 8-bit
// identity fold for flows without ports. The chosen next hop rewrites the
// MACs and decrements the hop count. Elephant flows are spotted by a
// per-bucket byte register and marked with ECN-capable DSCP; oversized
// mirror copies are truncated; packets for the local management address
// are resubmitted once with their classification kept.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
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

header_type ipv6_t {
    fields {
        version : 4;
        trafficClass : 8;
        flowLabel : 20;
        payloadLen : 16;
        nextHdr : 8;
        hopLimit : 8;
        srcAddr : 128;
        dstAddr : 128;
    }
}

header_type l4_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type tor_metadata_t {
    fields {
        vrf : 8;
        l4_valid : 1;
        is_mgmt : 1;
        resubmitted : 1;
        elephant : 1;
        hash16 : 16;
        hash32 : 32;
        hash8 : 8;
        bucket : 10;
        bucket_bytes : 32;
        color : 2;
        nexthop : 16;
        class_id : 8;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header ipv6_t ipv6;
header l4_t l4;
metadata tor_metadata_t tor;

parser start {
    return parse_ethernet;
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        0x86dd : parse_ipv6;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x0000506 mask 0x1ffffff : parse_l4;
        0x0000511 mask 0x1ffffff : parse_l4;
        default : ingress;
    }
}

parser parse_ipv6 {
    extract(ipv6);
    return select(latest.nextHdr) {
        6 : parse_l4;
        17 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    set_metadata(tor.l4_valid, 1);
    return ingress;
}

field_list ipv4_checksum_fields {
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
        ipv4_checksum_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum if (ipv4.ihl == 5);
    update ipv4_checksum if (valid(ipv4));
}

field_list ipv4_flow {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    l4.srcPort;
    l4.dstPort;
}

field_list ipv6_flow {
    ipv6.srcAddr;
    ipv6.dstAddr;
    ipv6.flowLabel;
    ipv6.nextHdr;
}

field_list addr_only {
    ipv4.srcAddr;
    ipv4.dstAddr;
}

field_list_calculation ipv4_flow_hash {
    input {
        ipv4_flow;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation ipv6_flow_hash {
    input {
        ipv6_flow;
    }
    algorithm : crc32;
    output_width : 32;
}

field_list_calculation addr_fold {
    input {
        addr_only;
    }
    algorithm : identity;
    output_width : 8;
}

field_list mgmt_state {
    tor.vrf;
    tor.is_mgmt;
    tor.resubmitted;
}

action_selector v4_ecmp_selector {
    selection_key : ipv4_flow_hash;
}

action_selector v6_ecmp_selector {
    selection_key : ipv6_flow_hash;
    selection_mode : fair;
}

action_profile v4_ecmp_members {
    actions {
        set_nexthop;
        drop_packet;
    }
    size : 4096;
    dynamic_action_selection : v4_ecmp_selector;
}

action_profile v6_ecmp_members {
    actions {
        set_nexthop;
        drop_packet;
    }
    size : 2048;
    dynamic_action_selection : v6_ecmp_selector;
}

action_profile rewrite_profile {
    actions {
        rewrite_macs;
        no_op_local;
    }
    size : 512;
}

counter port_bytes {
    type : bytes;
    instance_count : 64;
}

counter route_stats {
    type : packets_and_bytes;
    direct : ipv4_routes;
}

meter server_policer {
    type : bytes;
    instance_count : 64;
}

register bucket_bytes {
    width : 32;
    instance_count : 1024;
}

action no_op_local() {
    no_op();
}

action drop_packet() {
    drop();
}

action set_port_vrf(vrf, class_id) {
    modify_field(tor.vrf, vrf);
    modify_field(tor.class_id, class_id);
    count(port_bytes, standard_metadata.ingress_port);
    execute_meter(server_policer, standard_metadata.ingress_port, tor.color);
}

action hash_v4() {
    modify_field_with_hash_based_offset(tor.hash16, 0, ipv4_flow_hash, 65536);
    modify_field_with_hash_based_offset(tor.hash8, 0, addr_fold, 256);
    modify_field(tor.bucket, tor.hash16, 0x3ff);
}

action hash_v6() {
    modify_field_with_hash_based_offset(tor.hash32, 0, ipv6_flow_hash, 4294967296);
    modify_field(tor.bucket, tor.hash32);
    shift_left(tor.class_id, tor.class_id, 1);
}

action set_nexthop(nexthop, port) {
    modify_field(tor.nexthop, nexthop);
    modify_field(standard_metadata.egress_spec, port);
}

action to_management() {
    modify_field(tor.is_mgmt, 1);
    modify_field(tor.resubmitted, 1);
    resubmit(mgmt_state);
}

action deliver_local(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action decrement_ttl() {
    subtract_from_field(ipv4.ttl, 1);
}

action decrement_hop_limit() {
    add_to_field(ipv6.hopLimit, -1);
}

action rewrite_macs(smac, dmac) {
    modify_field(ethernet.srcAddr, smac);
    modify_field(ethernet.dstAddr, dmac);
}

action track_bucket() {
    register_read(tor.bucket_bytes, bucket_bytes, tor.bucket);
    add(tor.bucket_bytes, tor.bucket_bytes, standard_metadata.packet_length);
    register_write(bucket_bytes, tor.bucket, tor.bucket_bytes);
}

action mark_elephant(threshold_class) {
    modify_field(tor.elephant, 1);
    bit_or(tor.class_id, tor.class_id, threshold_class);
}

action mark_ecn_v4() {
    modify_field(ipv4.ecn, 1);
    bit_or(ipv4.dscp, ipv4.dscp, 0x08);
}

action mark_ecn_v6() {
    modify_field(ipv6.trafficClass, 0x01, 0x03);
}

action mirror_truncate(len) {
    truncate(len);
}

table port_vrf {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_port_vrf;
        drop_packet;
    }
    size : 64;
}

table local_addresses {
    reads {
        tor.vrf : exact;
        ipv4.dstAddr : exact;
    }
    actions {
        to_management;
        deliver_local;
        no_op_local;
    }
    size : 32;
}

table flow_hash_v4 {
    actions {
        hash_v4;
    }
    default_action : hash_v4();
    size : 1;
}

table flow_hash_v6 {
    actions {
        hash_v6;
    }
    default_action : hash_v6();
    size : 1;
}

table ipv4_routes {
    reads {
        tor.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    action_profile : v4_ecmp_members;
    size : 16384;
}

table ipv6_routes {
    reads {
        tor.vrf : exact;
        ipv6.dstAddr : lpm;
    }
    action_profile : v6_ecmp_members;
    size : 8192;
}

table ttl_v4 {
    actions {
        decrement_ttl;
    }
    default_action : decrement_ttl();
    size : 1;
}

table ttl_v6 {
    actions {
        decrement_hop_limit;
    }
    default_action : decrement_hop_limit();
    size : 1;
}

table bucket_tracker {
    actions {
        track_bucket;
    }
    default_action : track_bucket();
    size : 1;
}

table elephant_check {
    reads {
        tor.bucket_bytes : range;
        tor.hash8 : ternary;
    }
    actions {
        mark_elephant;
        no_op_local;
    }
    size : 16;
}

table neighbor_rewrite {
    reads {
        tor.nexthop : exact;
    }
    action_profile : rewrite_profile;
    size : 4096;
}

table ecn_v4 {
    actions {
        mark_ecn_v4;
    }
    default_action : mark_ecn_v4();
    size : 1;
}

table ecn_v6 {
    actions {
        mark_ecn_v6;
    }
    default_action : mark_ecn_v6();
    size : 1;
}

table mirror_trim {
    reads {
        standard_metadata.egress_port : exact;
        tor.class_id : ternary;
    }
    actions {
        mirror_truncate;
        no_op_local;
    }
    size : 64;
}

control route_v4 {
    apply(flow_hash_v4);
    apply(ipv4_routes) {
        hit {
            apply(ttl_v4);
        }
    }
}

control route_v6 {
    apply(flow_hash_v6);
    apply(ipv6_routes) {
        hit {
            apply(ttl_v6);
        }
    }
}

control ingress {
    apply(port_vrf);
    if (tor.color == 2) {
        // Red traffic from a server is not routed.
    } else if (valid(ipv4) and tor.resubmitted == 0) {
        apply(local_addresses) {
            to_management {
            }
            deliver_local {
            }
            default {
                route_v4();
            }
        }
    } else if (valid(ipv6) and ipv6.hopLimit > 1) {
        route_v6();
    }
    if (tor.l4_valid == 1 or valid(ipv6)) {
        apply(bucket_tracker);
        apply(elephant_check);
    }
}

control egress {
    if (tor.nexthop != 0) {
        apply(neighbor_rewrite);
    }
    if (tor.elephant == 1) {
        if (valid(ipv4) and ipv4.ecn != 0) {
            apply(ecn_v4);
        } else if (valid(ipv6)) {
            apply(ecn_v6);
        }
    }
    apply(mirror_trim);
}
