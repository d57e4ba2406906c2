// A virtual patch panel in P4_14, for a test lab whose devices are wired
// once to the switch and then joined by software. Each port is patched to
// one other port (or to nothing, when the frame is dropped); a frame goes
// there untouched, whatever it carries. A patch may also mark its frames
// with an outer VLAN tag, for a patch that crosses to another panel over
// a trunk, and the far panel's trunk patch takes the tag off again. Every
// port counts what it receives and what each patch carries, so that a lab
// user sees a cable that is "plugged" but silent.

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

header ethernet_t ethernet;
header vlan_tag_t trunk_tag;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x88a8 : parse_trunk_tag;
        default : ingress;
    }
}

parser parse_trunk_tag {
    extract(trunk_tag);
    return ingress;
}

counter received {
    type : packets_and_bytes;
    instance_count : 64;
}

counter patch_use {
    type : packets_and_bytes;
    direct : patches;
}

action patch_to(port) {
    modify_field(standard_metadata.egress_spec, port);
    count(received, standard_metadata.ingress_port);
}

// Out on a trunk, inside a service tag naming the patch.
action patch_over_trunk(port, vid) {
    add_header(trunk_tag);
    modify_field(trunk_tag.vid, vid);
    modify_field(trunk_tag.etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x88a8);
    modify_field(standard_metadata.egress_spec, port);
    count(received, standard_metadata.ingress_port);
}

action unplugged() {
    count(received, standard_metadata.ingress_port);
    drop();
}

table patches {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        patch_to;
        patch_over_trunk;
        unplugged;
    }
    size : 64;
}

action untrunk_to(port) {
    modify_field(ethernet.etherType, trunk_tag.etherType);
    remove_header(trunk_tag);
    modify_field(standard_metadata.egress_spec, port);
    count(received, standard_metadata.ingress_port);
}

counter trunk_patch_use {
    type : packets;
    direct : trunk_patches;
}

// A frame from a trunk is patched by the tag it came in.
table trunk_patches {
    reads {
        standard_metadata.ingress_port : exact;
        trunk_tag.vid : exact;
    }
    actions {
        untrunk_to;
        unplugged;
    }
    size : 1024;
}

control ingress {
    if (valid(trunk_tag)) {
        apply(trunk_patches) {
            miss {
                apply(patches);
            }
        }
    } else {
        apply(patches);
    }
}

control egress {
}
