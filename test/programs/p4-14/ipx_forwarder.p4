// An IPX forwarder in P4_14 for a legacy NetWare segment: Ethernet II
// frames of type 0x8137 are routed by their destination network (longest
// prefix of summarised networks), the hop count is stepped and checked,
// and packets to unknown networks are counted and dropped.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type ipx_t {
    fields {
        checksum : 16;
        len : 16;
        reserved : 4;
        hops : 4;
        packetType : 8;
        dstNet : 32;
        dstNode : 48;
        dstSocket : 16;
        srcNet : 32;
        srcNode : 48;
        srcSocket : 16;
    }
}

header_type route_metadata_t {
    fields {
        nexthop : 16;
    }
}

header ethernet_t ethernet;
header ipx_t ipx;
metadata route_metadata_t route;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8137 : parse_ipx;
        default : ingress;
    }
}

parser parse_ipx {
    extract(ipx);
    return ingress;
}

counter unreachable_count {
    type : packets;
    direct : ipx_routes;
}

action set_nexthop(nexthop) {
    modify_field(route.nexthop, nexthop);
    add_to_field(ipx.hops, 1);
}

action unreachable() {
    drop();
}

table ipx_routes {
    reads {
        ipx.dstNet : lpm;
    }
    actions {
        set_nexthop;
        unreachable;
    }
    size : 4096;
}

action to_neighbour(node, routerMac, port) {
    modify_field(ethernet.dstAddr, node);
    modify_field(ethernet.srcAddr, routerMac);
    modify_field(standard_metadata.egress_spec, port);
}

action discard() {
    drop();
}

table neighbours {
    reads {
        route.nexthop : exact;
    }
    actions {
        to_neighbour;
        discard;
    }
    size : 256;
}

table too_many_hops {
    actions {
        discard;
    }
    size : 1;
}

control ingress {
    if (valid(ipx)) {
        if (ipx.hops >= 15) {
            apply(too_many_hops);
        } else {
            apply(ipx_routes) {
                set_nexthop {
                    apply(neighbours);
                }
            }
        }
    }
}

control egress {
}
