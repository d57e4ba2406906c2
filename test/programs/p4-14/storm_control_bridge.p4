// A learning bridge with per-port storm control, in P4_14. Each frame is
// classed as known unicast, unknown unicast, multicast or broadcast; the
// three flooded classes are policed per ingress port by a meter cell at
// port * 4 + class, with the rates the control plane sets per port and
// class. A yellow frame loses its priority bits, a red one is dropped and
// counted in the cell of its port and class. Known unicast goes through a
// direct meter of the MAC table, so a single noisy destination can be
// held back as well. Unknown sources are sent to the control plane for
// learning; the flood domain is the VLAN's multicast group, and a port
// never receives its own flood.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type vlan_t {
    fields {
        pcp : 3;
        cfi : 1;
        vid : 12;
        etherType : 16;
    }
}

header_type storm_metadata_t {
    fields {
        vid : 12;
        pclass : 2;
        cell : 12;
        color : 2;
        dmac_color : 2;
        learn : 1;
        flood_group : 16;
        storm_profile : 4;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
    }
}

header ethernet_t ethernet;
header vlan_t vlan;
metadata storm_metadata_t storm;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan);
    set_metadata(storm.vid, latest.vid);
    return ingress;
}

meter storm_meter {
    type : bytes;
    instance_count : 2048;
}

counter storm_drops {
    type : packets_and_bytes;
    instance_count : 2048;
}

counter class_frames {
    type : packets;
    instance_count : 4;
}

field_list learn_digest {
    ethernet.srcAddr;
    storm.vid;
    standard_metadata.ingress_port;
}

action set_vlan(vid, profile) {
    modify_field(storm.vid, vid);
    modify_field(storm.storm_profile, profile);
}

action keep_tag(profile) {
    modify_field(storm.storm_profile, profile);
}

action refuse_port() {
    drop();
}

table port_vlan {
    reads {
        standard_metadata.ingress_port : exact;
        vlan : valid;
        vlan.vid : ternary;
    }
    actions {
        set_vlan;
        keep_tag;
        refuse_port;
    }
    default_action : refuse_port();
    size : 1024;
}

action known_source() {
    no_op();
}

action unknown_source() {
    modify_field(storm.learn, 1);
    generate_digest(1, learn_digest);
}

table smac {
    reads {
        storm.vid : exact;
        ethernet.srcAddr : exact;
    }
    actions {
        known_source;
        unknown_source;
    }
    default_action : unknown_source();
    size : 16384;
}

action forward(port) {
    modify_field(storm.pclass, 0);
    modify_field(standard_metadata.egress_spec, port);
}

action flood_unknown(group) {
    modify_field(storm.pclass, 1);
    modify_field(storm.flood_group, group);
}

table dmac {
    reads {
        storm.vid : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        flood_unknown;
    }
    default_action : flood_unknown(0);
    size : 16384;
}

meter dmac_meter {
    type : packets;
    direct : dmac;
    result : storm.dmac_color;
}

action flood_class(pclass, group) {
    modify_field(storm.pclass, pclass);
    modify_field(storm.flood_group, group);
}

// Broadcast is all ones; multicast has the group bit of the first octet.
table flood_classifier {
    reads {
        storm.vid : exact;
        ethernet.dstAddr : ternary;
    }
    actions {
        flood_class;
    }
    size : 8192;
}

action police() {
    shift_left(storm.cell, standard_metadata.ingress_port, 2);
    add_to_field(storm.cell, storm.pclass);
    execute_meter(storm_meter, storm.cell, storm.color);
    count(class_frames, storm.pclass);
}

table storm_police {
    actions {
        police;
    }
    default_action : police();
    size : 1;
}

action storm_drop() {
    count(storm_drops, storm.cell);
    drop();
}

action demote() {
    modify_field(vlan.pcp, 0);
}

action pass() {
    no_op();
}

table storm_action {
    reads {
        storm.color : exact;
        storm.storm_profile : exact;
        storm.pclass : exact;
    }
    actions {
        storm_drop;
        demote;
        pass;
    }
    default_action : pass();
    size : 64;
}

action hold_back() {
    drop();
}

table dmac_police {
    reads {
        storm.dmac_color : exact;
    }
    actions {
        hold_back;
        pass;
    }
    default_action : pass();
    size : 4;
}

action set_flood() {
    modify_field(intrinsic_metadata.mcast_grp, storm.flood_group);
}

table flood {
    actions {
        set_flood;
    }
    default_action : set_flood();
    size : 1;
}

control ingress {
    apply(port_vlan) {
        refuse_port {
        }
        default {
            apply(smac);
            apply(dmac) {
                forward {
                    apply(dmac_police);
                }
                flood_unknown {
                    apply(flood_classifier);
                    apply(storm_police);
                    apply(storm_action);
                    if (storm.color != 2) {
                        apply(flood);
                    }
                }
            }
        }
    }
}

action prune() {
    drop();
}

table source_prune {
    reads {
        standard_metadata.ingress_port : exact;
        standard_metadata.egress_port : exact;
    }
    actions {
        prune;
        pass;
    }
    default_action : pass();
    size : 512;
}

control egress {
    if (standard_metadata.ingress_port == standard_metadata.egress_port) {
        apply(source_prune);
    }
}
