// A LAG switch in P4_14 with its slow protocols. LACP and marker PDUs
// (slow protocols, told apart by the subtype the parser peeks at) and
// LLDP frames are trapped to the CPU port; a new LLDP neighbour (a
// source MAC not yet in the neighbour table) is also reported to the
// control plane with a digest of its port and address, and a per-port
// counter counts the PDUs of each kind. Data frames are bridged on a MAC
// table whose entries name a LAG; the LAG member is picked by an action
// selector over a hash of the L2 addresses, the VLAN and, for IP, the
// addresses and ports. A member whose link the control plane marks down
// in a register is skipped by resubmitting the packet with a salt that
// changes the hash. Frames to unknown MACs are flooded to the VLAN's
// multicast group, with the ingress port pruned in egress.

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

header_type slow_protocol_t {
    fields {
        subtype : 8;
        version : 8;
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

header_type lag_metadata_t {
    fields {
        vid : 12;
        lag_id : 10;
        pdu_kind : 2;
        member_up : 1;
        salt : 8;
        ingress_port : 9;
        lldp_known : 1;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag;
header slow_protocol_t slow;
header ipv4_t ipv4;
header l4_ports_t l4;
metadata lag_metadata_t lag_md;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    set_metadata(lag_md.ingress_port, standard_metadata.ingress_port);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x8809 : parse_slow;
        0x88cc : parse_lldp;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag);
    set_metadata(lag_md.vid, latest.vid);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_slow {
    return select(current(0, 8)) {
        1 : parse_lacp;
        2 : parse_marker;
        default : ingress;
    }
}

parser parse_lacp {
    extract(slow);
    set_metadata(lag_md.pdu_kind, 1);
    return ingress;
}

parser parse_marker {
    extract(slow);
    set_metadata(lag_md.pdu_kind, 2);
    return ingress;
}

parser parse_lldp {
    set_metadata(lag_md.pdu_kind, 3);
    return ingress;
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.protocol) {
        6 : parse_l4;
        17 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

field_list lag_hash_fields {
    ethernet.dstAddr;
    ethernet.srcAddr;
    lag_md.vid;
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    l4.srcPort;
    l4.dstPort;
    lag_md.salt;
}

field_list_calculation lag_hash {
    input {
        lag_hash_fields;
    }
    algorithm : crc16;
    output_width : 14;
}

field_list lldp_neighbour {
    standard_metadata.ingress_port;
    ethernet.srcAddr;
}

field_list resubmit_fields {
    lag_md.salt;
}

counter pdu_counter {
    type : packets;
    instance_count : 1024;
}

register member_state {
    width : 1;
    instance_count : 512;
}

action nop() {
    no_op();
}

action _drop() {
    drop();
}

action trap_pdu() {
    modify_field(standard_metadata.egress_spec, 64);
    count(pdu_counter, standard_metadata.ingress_port);
}

table slow_protocols {
    reads {
        lag_md.pdu_kind : exact;
        ethernet.dstAddr : ternary;
    }
    actions {
        trap_pdu;
        _drop;
    }
    default_action : _drop();
    size : 8;
}

action lldp_neighbour_known() {
    modify_field(lag_md.lldp_known, 1);
}

action lldp_learn() {
    generate_digest(0, lldp_neighbour);
}

table lldp_neighbours {
    reads {
        standard_metadata.ingress_port : exact;
        ethernet.srcAddr : exact;
    }
    actions {
        lldp_neighbour_known;
        lldp_learn;
    }
    default_action : lldp_learn();
    size : 512;
}

action set_lag(lag_id) {
    modify_field(lag_md.lag_id, lag_id);
}

action flood() {
    modify_field(intrinsic_metadata.mcast_grp, lag_md.vid);
}

table dmac {
    reads {
        lag_md.vid : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        set_lag;
        flood;
    }
    default_action : flood();
    size : 16384;
}

action set_member(port) {
    modify_field(standard_metadata.egress_spec, port);
    register_read(lag_md.member_up, member_state, port);
}

action_selector lag_selector {
    selection_key : lag_hash;
    selection_mode : fair;
}

action_profile lag_members {
    actions {
        set_member;
        _drop;
    }
    size : 1024;
    dynamic_action_selection : lag_selector;
}

table lag_table {
    reads {
        lag_md.lag_id : exact;
    }
    action_profile : lag_members;
    size : 1024;
}

action rehash() {
    add_to_field(lag_md.salt, 1);
    resubmit(resubmit_fields);
}

table member_down {
    reads {
        lag_md.salt : range;
    }
    actions {
        rehash;
        _drop;
    }
    default_action : _drop();
    size : 4;
}

table prune {
    reads {
        intrinsic_metadata.egress_rid : exact;
        standard_metadata.egress_port : exact;
    }
    actions {
        _drop;
        nop;
    }
    default_action : nop();
    size : 1024;
}

control ingress {
    if (lag_md.pdu_kind != 0) {
        if (lag_md.pdu_kind == 3) {
            apply(lldp_neighbours);
        }
        apply(slow_protocols);
    } else {
        apply(dmac) {
            set_lag {
                apply(lag_table);
                if (lag_md.member_up == 0) {
                    apply(member_down);
                }
            }
        }
    }
}

control egress {
    if (standard_metadata.egress_port == lag_md.ingress_port) {
        apply(prune);
    }
}
