// A device classifier in P4_14 for an IoT network: the vendor part (OUI)
// of the source MAC address, matched ternary so that whole vendor blocks
// share an entry, gives a device class; the class picks a VLAN, which is
// pushed on untagged frames, and unknown vendors go to a quarantine VLAN.
// Locally administered addresses (random MACs of phones) have their own
// class.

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

header_type class_metadata_t {
    fields {
        device_class : 8;
        vid : 12;
    }
}

header ethernet_t ethernet;
header vlan_t vlan;
metadata class_metadata_t devclass;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan);
    return ingress;
}

counter class_frames {
    type : packets_and_bytes;
    instance_count : 256;
}

action set_class(device_class, vid) {
    modify_field(devclass.device_class, device_class);
    modify_field(devclass.vid, vid);
    count(class_frames, device_class);
}

action quarantine(vid) {
    modify_field(devclass.device_class, 255);
    modify_field(devclass.vid, vid);
    count(class_frames, 255);
}

table vendors {
    reads {
        ethernet.srcAddr mask 0xffffff000000 : ternary;
    }
    actions {
        set_class;
        quarantine;
    }
    size : 2048;
}

action push_vlan() {
    add_header(vlan);
    modify_field(vlan.vid, devclass.vid);
    modify_field(vlan.pcp, 0);
    modify_field(vlan.cfi, 0);
    modify_field(vlan.etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x8100);
}

action retag() {
    modify_field(vlan.vid, devclass.vid);
}

table tagging {
    reads {
        vlan : valid;
    }
    actions {
        push_vlan;
        retag;
    }
    size : 2;
}

action to_port(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table uplink {
    reads {
        devclass.vid : exact;
    }
    actions {
        to_port;
    }
    size : 4096;
}

control ingress {
    apply(vendors);
    apply(tagging);
    apply(uplink);
}

control egress {
}
