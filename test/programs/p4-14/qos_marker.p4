// A QoS marker in P4_14: traffic is classified on its outer VLAN and DSCP,
// each class has a meter whose colour remarks the DSCP (yellow) or drops
// the packet (red), a flow hash spreads the traffic over eight queues,
// packets of each class are counted, and a register keeps the last DSCP
// seen per class. Up to two VLAN tags (a header stack) are parsed; an
// untagged packet gets the default service's tag pushed.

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

header_type qos_metadata_t {
    fields {
        class_id : 8;
        color : 2;
        queue : 8;
        service_vid : 12;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag[2];
header ipv4_t ipv4;
metadata qos_metadata_t qos;

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
}

field_list_calculation flow_hash {
    input {
        flow_fields;
    }
    algorithm : crc16;
    output_width : 16;
}

parser start {
    return parse_ethernet;
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100, 0x88a8 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag[next]);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return ingress;
}

meter class_meters {
    type : bytes;
    instance_count : 256;
}

counter class_packets {
    type : packets_and_bytes;
    instance_count : 256;
}

register last_dscp {
    width : 6;
    instance_count : 256;
}

action push_default_tag(vid) {
    push(vlan_tag, 1);
    modify_field(vlan_tag[0].vid, vid);
    modify_field(vlan_tag[0].pcp, 0);
    modify_field(vlan_tag[0].cfi, 0);
    modify_field(vlan_tag[0].etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x8100);
}

table default_service {
    actions {
        push_default_tag;
    }
    size : 1;
}

action set_class(class_id) {
    modify_field(qos.class_id, class_id);
    modify_field_with_hash_based_offset(qos.queue, 0, flow_hash, 8);
    execute_meter(class_meters, class_id, qos.color);
    count(class_packets, class_id);
    register_write(last_dscp, class_id, ipv4.dscp);
}

action best_effort() {
    modify_field(qos.class_id, 0);
    modify_field(qos.queue, 0);
    modify_field(qos.color, 0);
}

table classify {
    reads {
        vlan_tag[0].vid : exact;
        ipv4.dscp : ternary;
    }
    actions {
        set_class;
        best_effort;
    }
    size : 1024;
}

action remark(dscp) {
    modify_field(ipv4.dscp, dscp);
}

action police_drop() {
    drop();
}

action keep() {
}

table police {
    reads {
        qos.class_id : exact;
        qos.color : exact;
    }
    actions {
        remark;
        police_drop;
        keep;
    }
    size : 768;
}

control ingress {
    if (not valid(vlan_tag[0])) {
        apply(default_service);
    }
    if (valid(ipv4)) {
        apply(classify);
        if (qos.color != 0) {
            apply(police);
        }
    }
}

control egress {
}
