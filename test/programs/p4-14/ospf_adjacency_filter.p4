// OSPFv2 protection on a router's ports, in P4_14, before the packets
// reach its CPU. Each routed port has its OSPF settings: the area, the
// authentication type, and the hello and dead intervals its neighbours
// must agree on. A Hello whose area, authentication type or intervals do
// not match is dropped and counted, as is any OSPF packet sent to the
// multicast groups with a TTL other than 1. A Hello from a router not yet
// known on its port is metered per port (an unknown router's flood of
// Hellos must not starve the others) and reported to the control plane
// with a digest, which learns the neighbour; the other packet types (DBD,
// LS request, update, ack) are accepted from known neighbours only. What
// passes goes to the CPU port; other IPv4 traffic is routed by prefix.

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

header_type ospf_t {
    fields {
        version : 8;
        type_ : 8;
        packetLength : 16;
        routerId : 32;
        areaId : 32;
        checksum : 16;
        auType : 16;
        authentication : 64;
    }
}

header_type ospf_hello_t {
    fields {
        networkMask : 32;
        helloInterval : 16;
        options : 8;
        rtrPri : 8;
        routerDeadInterval : 32;
        designatedRouter : 32;
        backupDesignatedRouter : 32;
    }
}

header_type ospf_metadata_t {
    fields {
        area : 32;
        au_type : 16;
        hello_interval : 16;
        dead_interval : 32;
        mismatch : 1;
        refused : 1;
        color : 2;
        port : 9;
        router_id : 32;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header ospf_t ospf;
header ospf_hello_t hello;
metadata ospf_metadata_t om;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00059 : parse_ospf;
        default : ingress;
    }
}

parser parse_ospf {
    extract(ospf);
    return select(latest.version, latest.type_) {
        0x0201 : parse_hello;
        default : ingress;
    }
}

parser parse_hello {
    extract(hello);
    return ingress;
}

counter ospf_refused {
    type : packets;
    instance_count : 8;
}

field_list new_neighbour {
    om.port;
    om.router_id;
}

action _drop() {
    drop();
}

action nop() {
    no_op();
}

// A refused packet goes through no later check: a later action that
// forwards it would undo the drop.
action refuse(reason) {
    count(ospf_refused, reason);
    modify_field(om.refused, 1);
    drop();
}

action ospf_port(area, au_type, hello_interval, dead_interval) {
    modify_field(om.area, area);
    modify_field(om.au_type, au_type);
    modify_field(om.hello_interval, hello_interval);
    modify_field(om.dead_interval, dead_interval);
}

table ospf_ports {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        ospf_port;
        refuse;
    }
    size : 64;
}

// OSPF to the AllSPFRouters and AllDRouters groups must not have been
// routed.
table multicast_ttl {
    reads {
        ipv4.dstAddr : ternary;
        ipv4.ttl : range;
    }
    actions {
        refuse;
        nop;
    }
    size : 8;
}

action hello_mismatch() {
    modify_field(om.mismatch, 1);
}

table hello_check {
    reads {
        om.mismatch : exact;
    }
    actions {
        refuse;
        nop;
    }
    size : 2;
}

action to_cpu() {
    modify_field(standard_metadata.egress_spec, 64);
}

action learn_hello() {
    modify_field(om.port, standard_metadata.ingress_port);
    modify_field(om.router_id, ospf.routerId);
    generate_digest(1, new_neighbour);
    modify_field(standard_metadata.egress_spec, 64);
}

table neighbours {
    reads {
        standard_metadata.ingress_port : exact;
        ospf.routerId : exact;
        hello : valid;
    }
    actions {
        to_cpu;
        learn_hello;
        refuse;
    }
    size : 1024;
}

meter unknown_hello_rate {
    type : packets;
    direct : unknown_hellos;
    result : om.color;
}

table unknown_hellos {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        nop;
    }
    size : 64;
}

table unknown_hello_color {
    reads {
        om.color : exact;
    }
    actions {
        refuse;
        nop;
    }
    size : 4;
}

action set_nhop(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    subtract_from_field(ipv4.ttl, 1);
}

table routes {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        set_nhop;
        _drop;
    }
    size : 16384;
}

// The port's settings, and a Hello's intervals, must be the neighbour's.
control check_settings {
    if (ospf.areaId != om.area or ospf.auType != om.au_type or
        (valid(hello) and (hello.helloInterval != om.hello_interval or
                           hello.routerDeadInterval != om.dead_interval))) {
        apply(hello_mismatch_table);
    }
    apply(hello_check);
}

action mark_mismatch() {
    hello_mismatch();
}

table hello_mismatch_table {
    actions {
        mark_mismatch;
    }
    default_action : mark_mismatch();
    size : 1;
}

control ingress {
    if (valid(ospf)) {
        apply(ospf_ports) {
            ospf_port {
                apply(multicast_ttl);
                if (om.refused == 0) {
                    check_settings();
                }
                if (om.refused == 0) {
                    apply(neighbours) {
                        learn_hello {
                            apply(unknown_hellos);
                            apply(unknown_hello_color);
                        }
                    }
                }
            }
        }
    } else {
        if (valid(ipv4)) {
            apply(routes);
        }
    }
}

control egress {
}
