// A VPLS provider edge in P4_14: customer Ethernet frames arriving on an
// attachment circuit (a port and VLAN) are bridged within their virtual
// switch instance. A frame to a remote MAC is sent into a pseudowire: the
// pseudowire label and the transport label are pushed onto an MPLS label
// stack, with a control word. Frames from the core arrive with that stack;
// the labels are popped, the control word is stripped, and the inner frame
// is bridged to an attachment circuit. Source MACs are learned through
// digests (tagged with where they came from), unknown destinations are
// flooded through a multicast group per instance, and split horizon keeps
// flooded copies from the core from going back into the core. The bridge
// lookup's results are shared between the two bridge tables through one
// action profile. Per-pseudowire counters count the traffic both ways.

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

header_type mpls_t {
    fields {
        label : 20;
        tc : 3;
        bos : 1;
        ttl : 8;
    }
}

header_type control_word_t {
    fields {
        zero : 4;
        flags : 4;
        frag : 2;
        length_ : 6;
        sequence : 16;
    }
}

header_type vpls_metadata_t {
    fields {
        vsi : 12;
        from_core : 1;
        pw_index : 10;
        learn_source : 16;
        flood : 1;
        ttl : 8;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header mpls_t mpls[3];
header control_word_t control_word;
header ethernet_t inner_ethernet;
header vlan_tag_t vlan;
metadata vpls_metadata_t vpls;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8847 : parse_mpls;
        0x8100 : parse_vlan;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan);
    return ingress;
}

parser parse_mpls {
    extract(mpls[next]);
    return select(latest.bos) {
        0 : parse_mpls;
        default : parse_after_labels;
    }
}

// A control word starts with four zero bits, an IP packet never does.
parser parse_after_labels {
    set_metadata(vpls.ttl, mpls[last].ttl);
    return select(current(0, 4)) {
        0 : parse_control_word;
        default : ingress;
    }
}

parser parse_control_word {
    extract(control_word);
    extract(inner_ethernet);
    set_metadata(vpls.from_core, 1);
    return ingress;
}

// Learned after a pseudowire's frame is decapsulated, so that the source
// is always that of the customer frame.
field_list mac_learn {
    vpls.vsi;
    ethernet.srcAddr;
    vpls.learn_source;
}

counter pw_rx {
    type : packets_and_bytes;
    instance_count : 1024;
}

counter pw_tx {
    type : packets_and_bytes;
    instance_count : 1024;
}

action _drop() {
    drop();
}

action pass() {
    no_op();
}

// Attachment circuits: a port and VLAN name an instance.
action set_ac(vsi, source) {
    modify_field(vpls.vsi, vsi);
    modify_field(vpls.learn_source, source);
}

table attachment_circuits {
    reads {
        standard_metadata.ingress_port : exact;
        vlan.vid : exact;
    }
    actions {
        set_ac;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

// Pseudowires: the pseudowire label names an instance.
action terminate_pw(vsi, pw_index, source) {
    modify_field(vpls.vsi, vsi);
    modify_field(vpls.pw_index, pw_index);
    modify_field(vpls.learn_source, source);
    count(pw_rx, pw_index);
    pop(mpls, 3);
    remove_header(control_word);
    copy_header(ethernet, inner_ethernet);
    remove_header(inner_ethernet);
}

table pseudowires {
    reads {
        mpls[1].label : exact;
        mpls[0].label : ternary;
    }
    actions {
        terminate_pw;
        _drop;
    }
    default_action : _drop();
    size : 2048;
}

table learn_check {
    reads {
        vpls.vsi : exact;
        ethernet.srcAddr : exact;
        vpls.learn_source : exact;
    }
    actions {
        pass;
        learn;
    }
    default_action : learn();
    size : 16384;
}

action learn() {
    generate_digest(0x5, mac_learn);
}

action to_ac(port, vid) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(vlan.vid, vid);
}

// The pseudowire encapsulation, for a known destination in ingress and for
// a flooded copy in egress.
action encap_pw(pw_label, transport_label, pw_index, nh_mac, my_mac) {
    modify_field(vpls.pw_index, pw_index);
    copy_header(inner_ethernet, ethernet);
    add_header(control_word);
    modify_field(control_word.sequence, 0);
    push(mpls, 2);
    modify_field(mpls[0].label, transport_label);
    modify_field(mpls[0].ttl, 64);
    modify_field(mpls[0].bos, 0);
    modify_field(mpls[1].label, pw_label);
    modify_field(mpls[1].ttl, 64);
    modify_field(mpls[1].bos, 1);
    modify_field(ethernet.dstAddr, nh_mac);
    modify_field(ethernet.srcAddr, my_mac);
    modify_field(ethernet.etherType, 0x8847);
    count(pw_tx, pw_index);
}

action to_pw(port, pw_label, transport_label, pw_index, nh_mac, my_mac) {
    encap_pw(pw_label, transport_label, pw_index, nh_mac, my_mac);
    modify_field(standard_metadata.egress_spec, port);
}

action flood(group) {
    modify_field(intrinsic_metadata.mcast_grp, group);
    modify_field(vpls.flood, 1);
}

action_profile bridge_results {
    actions {
        to_ac;
        to_pw;
        flood;
        _drop;
    }
    size : 16384;
}

table bridge_from_ac {
    reads {
        vpls.vsi : exact;
        ethernet.dstAddr : exact;
    }
    action_profile : bridge_results;
    size : 16384;
}

table bridge_from_core {
    reads {
        vpls.vsi : exact;
        ethernet.dstAddr : exact;
    }
    action_profile : bridge_results;
    size : 16384;
}

control classify {
    if (vpls.from_core == 1) {
        apply(pseudowires);
    } else if (valid(vlan)) {
        apply(attachment_circuits);
    }
}

control bridge {
    if (vpls.from_core == 1) {
        apply(bridge_from_core);
    } else {
        apply(bridge_from_ac);
    }
}

control ingress {
    classify();
    if (vpls.vsi != 0) {
        apply(learn_check);
        bridge();
    }
}

// Copies of a flooded frame: the replica id tells whether it leaves on an
// attachment circuit or into a pseudowire; core-to-core copies are dropped.
action replica_to_ac(vid) {
    modify_field(vlan.vid, vid);
}

action split_horizon() {
    drop();
}

table flood_replicas {
    reads {
        intrinsic_metadata.egress_rid : exact;
        vpls.from_core : exact;
    }
    actions {
        replica_to_ac;
        encap_pw;
        split_horizon;
    }
    default_action : split_horizon();
    size : 8192;
}

control egress {
    if (vpls.flood == 1) {
        apply(flood_replicas);
    }
}
