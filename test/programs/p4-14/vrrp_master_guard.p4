// A VRRPv3 guard on the access switch of a LAN with redundant gateways,
// in P4_14. Advertisements (IPv4 protocol 112 to 224.0.0.18) are checked:
// hop limit 255, version 3 and type 1, else dropped. Each gateway is
// known by its port, address and virtual router id, with the highest
// priority it may claim; an advertisement from an unknown router, or with
// more than its priority, is dropped as a spoof. Per virtual router the
// switch follows the master: an advertisement that beats the stored
// priority (or comes from the stored master) makes its sender the master,
// and a priority of 0 (the master resigning) clears it. Frames to a
// virtual router's MAC go to the master's port, or are flooded to the
// gateway ports' multicast group while there is none. Advertisements are
// metered per virtual router; other frames are switched by destination.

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

header_type vrrp_t {
    fields {
        version : 4;
        msgType : 4;
        vrid : 8;
        priority : 8;
        addrCount : 8;
        reserved : 4;
        maxAdverInt : 12;
        checksum : 16;
    }
}

header_type vrrp_metadata_t {
    fields {
        max_priority : 8;
        master_priority : 8;
        master_addr : 32;
        master_port : 9;
        has_master : 1;
        color : 2;
        vrid : 8;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header vrrp_t vrrp;
metadata vrrp_metadata_t guard;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x000570 : parse_vrrp;
        default : ingress;
    }
}

parser parse_vrrp {
    extract(vrrp);
    return ingress;
}

register master_priority {
    width : 8;
    instance_count : 256;
}

register master_addr {
    width : 32;
    instance_count : 256;
}

register master_port {
    width : 9;
    instance_count : 256;
}

counter bad_adverts {
    type : packets;
    instance_count : 4;
}

meter advert_rate {
    type : packets;
    instance_count : 256;
}

action drop_advert(reason) {
    count(bad_adverts, reason);
    drop();
}

table advert_sanity {
    reads {
        ipv4.ttl : exact;
        ipv4.dstAddr : exact;
        vrrp.version : exact;
        vrrp.msgType : exact;
    }
    actions {
        load_master;
        drop_advert;
    }
    default_action : drop_advert(0);
    size : 4;
}

action load_master() {
    register_read(guard.master_priority, master_priority, vrrp.vrid);
    register_read(guard.master_addr, master_addr, vrrp.vrid);
    execute_meter(advert_rate, vrrp.vrid, guard.color);
}

action permitted(max_priority) {
    modify_field(guard.max_priority, max_priority);
}

table vrrp_routers {
    reads {
        standard_metadata.ingress_port : exact;
        ipv4.srcAddr : exact;
        vrrp.vrid : exact;
    }
    actions {
        permitted;
        drop_advert;
    }
    default_action : drop_advert(1);
    size : 1024;
}

counter router_adverts {
    type : packets;
    direct : vrrp_routers;
}

table over_priority {
    actions {
        drop_advert;
    }
    default_action : drop_advert(2);
    size : 1;
}

table over_rate {
    actions {
        drop_advert;
    }
    default_action : drop_advert(3);
    size : 1;
}

action become_master() {
    register_write(master_priority, vrrp.vrid, vrrp.priority);
    register_write(master_addr, vrrp.vrid, ipv4.srcAddr);
    register_write(master_port, vrrp.vrid, standard_metadata.ingress_port);
}

table learn_master {
    actions {
        become_master;
    }
    default_action : become_master();
    size : 1;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood(group) {
    modify_field(intrinsic_metadata.mcast_grp, group);
}

action to_master(group) {
    modify_field(guard.vrid, ethernet.dstAddr);
    register_read(guard.master_port, master_port, guard.vrid);
    register_read(guard.master_priority, master_priority, guard.vrid);
    modify_field(standard_metadata.egress_spec, guard.master_port);
    modify_field(intrinsic_metadata.mcast_grp, group);
}

table mac_forward {
    reads {
        ethernet.dstAddr : ternary;
    }
    actions {
        forward;
        flood;
        to_master;
    }
    default_action : flood(1);
    size : 4096;
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
    }
}

metadata intrinsic_metadata_t intrinsic_metadata;

action clear_group() {
    modify_field(intrinsic_metadata.mcast_grp, 0);
}

table master_known {
    actions {
        clear_group;
    }
    default_action : clear_group();
    size : 1;
}

control ingress {
    if (valid(vrrp)) {
        apply(advert_sanity) {
            load_master {
                apply(vrrp_routers) {
                    permitted {
                        if (vrrp.priority > guard.max_priority) {
                            apply(over_priority);
                        } else {
                            if (guard.color == 2) {
                                apply(over_rate);
                            } else {
                                if (vrrp.priority > guard.master_priority or
                                    ipv4.srcAddr == guard.master_addr) {
                                    apply(learn_master);
                                }
                            }
                        }
                    }
                }
            }
        }
    } else {
        apply(mac_forward) {
            to_master {
                if (guard.master_priority != 0) {
                    apply(master_known);
                }
            }
        }
    }
}

control egress {
}
