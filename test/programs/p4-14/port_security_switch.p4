// Port security on a P4_14 access switch. Each access port may learn a
// limited number of source MACs (its limit is set per port): a frame from
// a new source is counted against the port in a register and reported
// with a digest while the port is under its limit; over it, the frame is
// a violation, and the port's mode says whether it is only dropped
// (protect), dropped and counted (restrict), or the port shut down (a bit
// set in a register that drops all its later frames). Sticky entries the
// control plane installed never age. A frame's source must also not be
// one of the switch's own or a multicast address (a ternary key, whose
// entries may test the group bit alone, tagged or not). Frames to unknown
// destinations go to the uplinks: an action selector with random
// selection picks one, over a hash of the source MAC whitened with a
// bit-xnor of a per-switch salt.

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

header_type psec_metadata_t {
    fields {
        vid : 12;
        learned : 16;
        limit : 16;
        mode : 2;
        shut : 1;
        known : 1;
        salted : 48;
        mask_inv : 16;
        uplink_class : 4;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag;
metadata psec_metadata_t psec;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag);
    set_metadata(psec.vid, latest.vid);
    return ingress;
}

field_list new_mac {
    standard_metadata.ingress_port;
    psec.vid;
    ethernet.srcAddr;
}

field_list uplink_hash_fields {
    psec.salted;
    psec.vid;
}

field_list_calculation uplink_hash {
    input {
        uplink_hash_fields;
    }
    algorithm : identity;
    output_width : 16;
}

register learned_count {
    width : 16;
    instance_count : 512;
}

register port_shut {
    width : 1;
    instance_count : 512;
}

counter violations {
    type : packets;
    instance_count : 512;
    min_width : 32;
    saturating;
}

action nop() {
    no_op();
}

action _drop() {
    drop();
}

action set_port_policy(limit, mode) {
    modify_field(psec.limit, limit);
    modify_field(psec.mode, mode);
    register_read(psec.learned, learned_count, standard_metadata.ingress_port);
    register_read(psec.shut, port_shut, standard_metadata.ingress_port);
}

table port_policy {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_port_policy;
        nop;
    }
    default_action : nop();
    size : 512;
}

table bad_source {
    reads {
        ethernet.srcAddr : ternary;
        vlan_tag : valid;
    }
    actions {
        _drop;
        nop;
    }
    default_action : nop();
    size : 64;
}

action known_mac() {
    modify_field(psec.known, 1);
}

action learn_mac() {
    add_to_field(psec.learned, 1);
    register_write(learned_count, standard_metadata.ingress_port, psec.learned);
    generate_digest(0, new_mac);
}

table smac {
    reads {
        standard_metadata.ingress_port : exact;
        psec.vid : exact;
        ethernet.srcAddr : exact;
    }
    actions {
        known_mac;
        learn_mac;
    }
    default_action : learn_mac();
    size : 8192;
}

action protect() {
    drop();
}

action restrict() {
    count(violations, standard_metadata.ingress_port);
    drop();
}

action shutdown() {
    count(violations, standard_metadata.ingress_port);
    register_write(port_shut, standard_metadata.ingress_port, 1);
    drop();
}

table violation {
    reads {
        psec.mode : exact;
    }
    actions {
        protect;
        restrict;
        shutdown;
    }
    default_action : protect();
    size : 4;
}

table shut_drop {
    actions {
        _drop;
    }
    default_action : _drop();
    size : 1;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action to_uplinks(class) {
    modify_field(psec.uplink_class, class);
}

table dmac {
    reads {
        psec.vid : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        to_uplinks;
    }
    default_action : to_uplinks(0);
    size : 16384;
}

action whiten(salt) {
    bit_xnor(psec.salted, ethernet.srcAddr, salt);
    bit_not(psec.mask_inv, psec.learned);
}

table salt {
    actions {
        whiten;
    }
    default_action : whiten(0x5a5a5a5a5a5a);
    size : 1;
}

action_selector uplink_selector {
    selection_key : uplink_hash;
    selection_mode : random;
}

action_profile uplink_members {
    actions {
        forward;
        _drop;
    }
    size : 64;
    dynamic_action_selection : uplink_selector;
}

table uplinks {
    reads {
        psec.uplink_class : exact;
    }
    action_profile : uplink_members;
    size : 16;
}

control ingress {
    apply(port_policy);
    if (psec.shut == 1) {
        apply(shut_drop);
    } else {
        apply(bad_source) {
            nop {
                apply(smac) {
                    miss {
                        if (psec.learned >= psec.limit) {
                            apply(violation);
                        }
                    }
                }
                apply(dmac) {
                    to_uplinks {
                        apply(salt);
                        apply(uplinks);
                    }
                }
            }
        }
    }
}

control egress {
}
