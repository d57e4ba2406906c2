// Access-layer learning switch with spanning-tree port states (P4_14).
// Per (port, STP instance) state from the control plane: blocking ports drop
// data frames, learning ports only learn, forwarding ports learn and forward.
// BPDUs go to the CPU port. Unknown (source MAC, VLAN, port) triples are sent
// to the control plane in a learning digest. Unknown unicast and broadcast
// flood through the VLAN's multicast group; egress prunes the source port and
// ports not forwarding on the instance, then applies the port's tagging mode.

#define CPU_PORT 64
#define STP_BLOCKING   1
#define STP_LEARNING   2
#define STP_FORWARDING 3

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

header_type bridge_metadata_t {
    fields {
        vid : 12;
        stp_instance : 8;
        stp_state : 2;
        egress_stp_state : 2;
        is_bpdu : 1;
        flood : 1;
        ingress_port_copy : 9;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag;
metadata bridge_metadata_t bridge;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag);
    return ingress;
}

// ---------------------------------------------------------------- ingress
counter port_vlan_rx {
    type : packets_and_bytes;
    instance_count : 4096;
    min_width : 32;
}

counter stp_discards {
    type : packets;
    direct : stp_state_table;
}

action set_vlan_from_tag() {
    modify_field(bridge.vid, vlan_tag.vid);
    modify_field(bridge.ingress_port_copy, standard_metadata.ingress_port);
}

action set_vlan_from_port(pvid) {
    modify_field(bridge.vid, pvid);
    modify_field(bridge.ingress_port_copy, standard_metadata.ingress_port);
}

action _drop() { drop(); }

action _nop() { }

table port_vlan {
    reads {
        standard_metadata.ingress_port : exact;
        vlan_tag : valid;
        vlan_tag.vid : ternary;
    }
    actions {
        set_vlan_from_tag;
        set_vlan_from_port;
        _drop;
    }
    default_action : _drop();
    size : 1024;
}

action set_stp_instance(instance) {
    modify_field(bridge.stp_instance, instance);
    count(port_vlan_rx, bridge.vid);
}

table vlan_to_instance {
    reads { bridge.vid : exact; }
    actions {
        set_stp_instance;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

action set_stp_state(state) { modify_field(bridge.stp_state, state); }

table stp_state_table {
    reads {
        standard_metadata.ingress_port : exact;
        bridge.stp_instance : exact;
    }
    actions { set_stp_state; }
    default_action : set_stp_state(STP_BLOCKING);
    size : 2048;
}

action send_bpdu_to_cpu() {
    modify_field(bridge.is_bpdu, 1);
    modify_field(standard_metadata.egress_spec, CPU_PORT);
}

table bpdu_trap {
    reads {
        ethernet.dstAddr : ternary;
        vlan_tag : valid;
    }
    actions {
        send_bpdu_to_cpu;
        _nop;
    }
    default_action : _nop();
    size : 16;
}

field_list mac_learn_digest {
    ethernet.srcAddr;
    bridge.vid;
    standard_metadata.ingress_port;
}

action learn() { generate_digest(0, mac_learn_digest); }

table smac {
    reads {
        ethernet.srcAddr : exact;
        bridge.vid : exact;
        standard_metadata.ingress_port : exact;
    }
    actions {
        learn;
        _nop;
    }
    default_action : learn();
    size : 8192;
    support_timeout : true;
}

action forward(port) { modify_field(standard_metadata.egress_spec, port); }

action flood(group) {
    modify_field(intrinsic_metadata.mcast_grp, group);
    modify_field(bridge.flood, 1);
}

table dmac {
    reads {
        ethernet.dstAddr : exact;
        bridge.vid : exact;
    }
    actions {
        forward;
        flood;
        _drop;
    }
    size : 8192;
}

table vlan_flood {
    reads { bridge.vid : exact; }
    actions {
        flood;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

control ingress {
    apply(port_vlan) {
        set_vlan_from_tag, set_vlan_from_port {
            apply(vlan_to_instance);
            apply(bpdu_trap) {
                _nop {
                    apply(stp_state_table);
                    if (bridge.stp_state == STP_LEARNING or
                        bridge.stp_state == STP_FORWARDING) {
                        apply(smac);
                    }
                    if (bridge.stp_state == STP_FORWARDING) {
                        apply(dmac) {
                            miss {
                                apply(vlan_flood);
                            }
                        }
                    }
                }
            }
        }
    }
}

// ----------------------------------------------------------------- egress
counter flood_tx {
    type : packets;
    instance_count : 512;
    saturating;
}

action prune() { drop(); }

table egress_prune {
    actions { prune; }
    default_action : prune();
    size : 1;
}

action set_egress_stp_state(state) {
    modify_field(bridge.egress_stp_state, state);
    count(flood_tx, standard_metadata.egress_port);
}

table egress_stp {
    reads {
        standard_metadata.egress_port : exact;
        bridge.stp_instance : exact;
    }
    actions { set_egress_stp_state; }
    default_action : set_egress_stp_state(STP_BLOCKING);
    size : 2048;
}

action strip_tag() {
    modify_field(ethernet.etherType, vlan_tag.etherType);
    remove_header(vlan_tag);
}
action add_tag() {
    add_header(vlan_tag);
    modify_field(vlan_tag.vid, bridge.vid);
    modify_field(vlan_tag.etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x8100);
}

table egress_vlan {
    reads {
        standard_metadata.egress_port : exact;
        vlan_tag : valid;
    }
    actions {
        strip_tag;
        add_tag;
        _nop;
    }
    default_action : _nop();
    size : 512;
}

control egress {
    if (bridge.flood == 1) {
        apply(egress_stp);
        if (standard_metadata.egress_port == bridge.ingress_port_copy or
            bridge.egress_stp_state != STP_FORWARDING) {
            apply(egress_prune);
        }
    }
    if (bridge.is_bpdu == 0) {
        apply(egress_vlan);
    }
}
