// Edge router of a campus core, in P4_14: routes reach the core through
// ECMP groups, and each next hop sits behind a link aggregation group, so a
// packet goes through two selectors in a row. The ECMP selector hashes the
// five-tuple (resiliently, so that a member going down moves only its own
// flows); fragments and portless protocols use a three-tuple selector of
// their own. The LAG selector hashes the MACs and the ECMP hash itself, so
// that the two choices are not correlated. Strict reverse-path checks drop
// spoofed sources; next hops and LAG members are counted.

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

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type route_metadata_t {
    fields {
        vrf : 10;
        in_rif : 12;
        urpf_rif : 12;
        urpf_mode : 2;
        group : 14;
        nexthop : 14;
        lag : 8;
        ecmp_hash : 16;
        l4 : 1;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header l4_ports_t l4;
metadata route_metadata_t rm;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    // Unfragmented (or first-fragment) TCP and UDP carry ports.
    return select(latest.fragOffset, latest.protocol) {
        0x000006 : parse_l4;
        0x000011 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    set_metadata(rm.l4, 1);
    return ingress;
}

field_list ipv4_header {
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
        ipv4_header;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum;
    update ipv4_checksum;
}

field_list three_tuple {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
}

field_list five_tuple {
    three_tuple;
    l4.srcPort;
    l4.dstPort;
}

field_list lag_fields {
    ethernet.srcAddr;
    ethernet.dstAddr;
    rm.ecmp_hash;
}

field_list_calculation five_tuple_hash {
    input {
        five_tuple;
    }
    algorithm : crc32;
    output_width : 16;
}

field_list_calculation three_tuple_hash {
    input {
        three_tuple;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation lag_hash {
    input {
        lag_fields;
    }
    algorithm : xor16;
    output_width : 8;
}

action_selector ecmp_l4_selector {
    selection_key : five_tuple_hash;
    selection_mode : resilient;
}

action_selector ecmp_l3_selector {
    selection_key : three_tuple_hash;
    selection_mode : resilient;
}

action_selector lag_selector {
    selection_key : lag_hash;
    selection_type : fair;
}

action_profile ecmp_l4_members {
    actions {
        set_nexthop;
        route_drop;
    }
    size : 8192;
    dynamic_action_selection : ecmp_l4_selector;
}

action_profile ecmp_l3_members {
    actions {
        set_nexthop;
        route_drop;
    }
    size : 8192;
    dynamic_action_selection : ecmp_l3_selector;
}

action_profile lag_members {
    actions {
        set_member_port;
    }
    size : 1024;
    dynamic_action_selection : lag_selector;
}

counter route_hits {
    type : packets;
    direct : ipv4_fib;
}

counter nexthop_stats {
    type : packets_and_bytes;
    instance_count : 16384;
    min_width : 32;
}

counter lag_member_stats {
    type : bytes;
    direct : lag_select;
    saturating;
}

action route_drop() {
    drop();
}

action nop() {
    no_op();
}

action set_rif(rif, vrf, urpf_mode) {
    modify_field(rm.in_rif, rif);
    modify_field(rm.vrf, vrf);
    modify_field(rm.urpf_mode, urpf_mode);
}

action set_urpf(rif) {
    modify_field(rm.urpf_rif, rif);
}

action urpf_fail() {
    drop();
}

action set_group(group) {
    modify_field(rm.group, group);
}

action set_nexthop(nexthop, lag) {
    modify_field(rm.nexthop, nexthop);
    modify_field(rm.lag, lag);
    count(nexthop_stats, nexthop);
}

action hash_l4() {
    modify_field_with_hash_based_offset(rm.ecmp_hash, 0, five_tuple_hash, 65536);
}

action hash_l3() {
    modify_field_with_hash_based_offset(rm.ecmp_hash, 0, three_tuple_hash, 65536);
}

action set_member_port(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action rewrite(smac, dmac) {
    modify_field(ethernet.srcAddr, smac);
    modify_field(ethernet.dstAddr, dmac);
    add_to_field(ipv4.ttl, -1);
}

action ttl_expired(cpu_port) {
    modify_field(standard_metadata.egress_spec, cpu_port);
    modify_field(rm.nexthop, 0);
    modify_field(rm.lag, 0);
}

table ingress_rif {
    reads {
        standard_metadata.ingress_port : exact;
        ethernet.dstAddr : ternary;
    }
    actions {
        set_rif;
        route_drop;
    }
    size : 512;
}

table urpf {
    reads {
        rm.vrf : exact;
        ipv4.srcAddr : lpm;
    }
    actions {
        set_urpf;
        urpf_fail;
    }
    size : 16384;
}

table urpf_check {
    reads {
        rm.urpf_mode : exact;
        rm.urpf_rif : ternary;
    }
    actions {
        urpf_fail;
        nop;
    }
    size : 8;
}

table ipv4_fib {
    reads {
        rm.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    actions {
        set_group;
        set_nexthop;
        route_drop;
    }
    size : 65536;
}

table flow_hash_l4 {
    actions {
        hash_l4;
    }
    default_action : hash_l4();
    size : 1;
}

table flow_hash_l3 {
    actions {
        hash_l3;
    }
    default_action : hash_l3();
    size : 1;
}

table ecmp_l4 {
    reads {
        rm.group : exact;
    }
    action_profile : ecmp_l4_members;
    size : 4096;
}

table ecmp_l3 {
    reads {
        rm.group : exact;
    }
    action_profile : ecmp_l3_members;
    size : 4096;
}

table lag_select {
    reads {
        rm.lag : exact;
    }
    action_profile : lag_members;
    size : 256;
}

table ttl_guard {
    reads {
        ipv4.ttl : range;
    }
    actions {
        ttl_expired;
        nop;
    }
    size : 4;
}

table neighbor {
    reads {
        rm.nexthop : exact;
    }
    actions {
        rewrite;
        route_drop;
    }
    size : 16384;
}

control reverse_path {
    apply(urpf) {
        set_urpf {
            if (rm.urpf_rif != rm.in_rif) {
                apply(urpf_check);
            }
        }
    }
}

control ingress {
    apply(ingress_rif);
    if (valid(ipv4) and rm.vrf != 0) {
        if (rm.urpf_mode != 0) {
            reverse_path();
        }
        apply(ipv4_fib) {
            set_group {
                if (rm.l4 == 1) {
                    apply(flow_hash_l4);
                    apply(ecmp_l4);
                } else {
                    apply(flow_hash_l3);
                    apply(ecmp_l3);
                }
            }
        }
        apply(ttl_guard);
        if (rm.lag != 0) {
            apply(lag_select);
        }
    }
}

control egress {
    if (rm.nexthop != 0) {
        apply(neighbor);
    }
}
