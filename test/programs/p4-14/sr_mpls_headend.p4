// A segment-routing (SR-MPLS) headend and transit node in P4_14. IPv4
// packets are steered by destination prefix into an SR policy kept in an
// action profile whose members push one, two or three segment labels; the
// policy's first hop is chosen among equal-cost neighbours by an action
// selector over a flow hash. Labelled packets are parsed as a label stack
// (the walk ends at the bottom-of-stack bit, checked on the last label
// extracted): when the top label is one of this node's segments it is
// popped, and a packet whose stack became empty is resubmitted so that its
// IPv4 header gets a fresh lookup. The label TTL is copied from the IPv4
// TTL on push and decremented on swap; the traffic class is the top three
// bits of the DSCP.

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
    }
}

// The ports of TCP and UDP, the only part of them the flow hash needs.
header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type sr_metadata_t {
    fields {
        tc : 3;
        popped_last : 1;
        resubmitted : 1;
        labels_pushed : 2;
    }
}

header ethernet_t ethernet;
header mpls_t mpls[4];
header ipv4_t ipv4;
header l4_ports_t l4;
metadata sr_metadata_t sr;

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
    return select(mpls[last].bos) {
        0 : parse_mpls;
        1 : parse_mpls_payload;
    }
}

// Below the stack there is no protocol field: the IP version nibble tells.
parser parse_mpls_payload {
    return select(current(0, 4)) {
        4 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        0x0006, 0x0011 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    l4.srcPort;
    l4.dstPort;
}

field_list_calculation flow_hash {
    input {
        flow_fields;
    }
    algorithm : crc32;
    output_width : 14;
}

field_list resubmit_fields {
    sr.popped_last;
    sr.resubmitted;
}

counter policy_packets {
    type : packets_and_bytes;
    instance_count : 512;
}

action push_one(policy, s1) {
    push(mpls, 1);
    modify_field(mpls[0].label, s1);
    modify_field(mpls[0].bos, 1);
    modify_field(mpls[0].tc, sr.tc);
    modify_field(mpls[0].ttl, ipv4.ttl);
    modify_field(ethernet.etherType, 0x8847);
    modify_field(sr.labels_pushed, 1);
    count(policy_packets, policy);
}

action push_two(policy, s1, s2) {
    push(mpls, 2);
    modify_field(mpls[0].label, s1);
    modify_field(mpls[0].bos, 0);
    modify_field(mpls[0].tc, sr.tc);
    modify_field(mpls[0].ttl, ipv4.ttl);
    modify_field(mpls[1].label, s2);
    modify_field(mpls[1].bos, 1);
    modify_field(mpls[1].tc, sr.tc);
    modify_field(mpls[1].ttl, ipv4.ttl);
    modify_field(ethernet.etherType, 0x8847);
    modify_field(sr.labels_pushed, 2);
    count(policy_packets, policy);
}

action push_three(policy, s1, s2, s3) {
    push_two(policy, s1, s2);
    push(mpls, 1);
    modify_field(mpls[0].label, s3);
    modify_field(mpls[0].bos, 0);
    modify_field(mpls[0].tc, sr.tc);
    modify_field(mpls[0].ttl, ipv4.ttl);
    modify_field(sr.labels_pushed, 3);
}

action route_drop() {
    drop();
}

action_profile sr_policies {
    actions {
        push_one;
        push_two;
        push_three;
        route_drop;
    }
    size : 512;
}

table sr_steering {
    reads {
        ipv4.dstAddr : lpm;
        ipv4.diffserv : ternary;
    }
    action_profile : sr_policies;
    size : 4096;
}

action set_neighbour(dmac, smac, port) {
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
    modify_field(standard_metadata.egress_spec, port);
}

action_selector neighbour_selector {
    selection_key : flow_hash;
}

action_profile neighbours {
    actions {
        set_neighbour;
        route_drop;
    }
    size : 256;
    dynamic_action_selection : neighbour_selector;
}

table first_hop {
    reads {
        mpls[0].label : exact;
    }
    action_profile : neighbours;
    size : 1024;
}

action pop_local() {
    modify_field(sr.popped_last, mpls[0].bos);
    pop(mpls, 1);
}

action swap(label) {
    modify_field(mpls[0].label, label);
    subtract_from_field(mpls[0].ttl, 1);
}

table local_sids {
    reads {
        mpls[0].label : exact;
        mpls[0].ttl : range;
    }
    actions {
        pop_local;
        swap;
        route_drop;
    }
    size : 2048;
}

action take_class() {
    shift_right(sr.tc, ipv4.diffserv, 5);
    bit_and(sr.tc, sr.tc, 7);
}

table classify {
    actions {
        take_class;
    }
    size : 1;
}

action again() {
    modify_field(ethernet.etherType, 0x0800);
    modify_field(sr.resubmitted, 1);
    resubmit(resubmit_fields);
}

table relookup {
    reads {
        sr.resubmitted : exact;
    }
    actions {
        again;
        route_drop;
    }
    size : 2;
}

control ingress {
    if (valid(mpls[0])) {
        apply(local_sids) {
            pop_local {
                if (sr.popped_last == 1) {
                    apply(relookup);
                }
            }
        }
    } else if (valid(ipv4)) {
        apply(classify);
        apply(sr_steering);
    }
    if (valid(mpls[0]) and sr.popped_last == 0) {
        apply(first_hop);
    }
}

control egress {
}
