// A VRF-aware router for a multi-tenant edge, in P4_14. The ingress port
// and the outer and inner VLAN tags (up to two, parsed into a stack) name a
// routed interface, whose attributes (VRF, MAC, uRPF mode) sit in an
// action profile that many port/VLAN pairs share. Routes are looked up per
// VRF, for IPv4 and IPv6, and resolve to an ECMP group: an action selector
// picks the next hop by a hash of the flow. A route may also leak into
// another VRF, in which case a second lookup in that VRF follows. Tunnel
// ethertypes that the control plane marks with a parser value set are
// counted and punted, untouched.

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

header_type ipv6_t {
    fields {
        version : 4;
        trafficClass : 8;
        flowLabel : 20;
        payloadLen : 16;
        nextHdr : 8;
        hopLimit : 8;
        srcAddr : 128;
        dstAddr : 128;
    }
}

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type route_metadata_t {
    fields {
        outer_vid : 12;
        inner_vid : 12;
        rif : 12;
        vrf : 12;
        leak_vrf : 12;
        rif_mac : 48;
        group : 16;
        punt : 1;
        routed : 1;
        l4_proto : 8;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan[2];
header ipv4_t ipv4;
header ipv6_t ipv6;
header l4_ports_t l4;
metadata route_metadata_t rt;

@pragma parser_value_set_size 4
parser_value_set punted_ethertypes;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100, 0x88a8 : parse_vlan;
        0x0800 : parse_ipv4;
        0x86dd : parse_ipv6;
        punted_ethertypes : parse_punt;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan[next]);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        0x86dd : parse_ipv6;
        punted_ethertypes : parse_punt;
        default : ingress;
    }
}

parser parse_punt {
    set_metadata(rt.punt, 1);
    return ingress;
}

parser parse_ipv4 {
    extract(ipv4);
    set_metadata(rt.l4_proto, latest.protocol);
    return select(latest.fragOffset, latest.protocol) {
        0x000006 mask 0x1fffff : parse_l4;
        0x000011 : parse_l4;
        default : ingress;
    }
}

parser parse_ipv6 {
    extract(ipv6);
    set_metadata(rt.l4_proto, latest.nextHdr);
    return select(latest.nextHdr) {
        6, 17 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

field_list ipv4_header {
    ipv4.version;
    ipv4.ihl;
    ipv4.diffserv;
    ipv4.totalLen;
    ipv4.identification;
    ipv4.flags;
    ipv4.fragOffset;
    ipv4.ttl;
    ipv4.protocol;
    ipv4.srcAddr;
    ipv4.dstAddr;
}

field_list_calculation ipv4_checksum {
    input {
        ipv4_header;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum if (valid(ipv4));
    update ipv4_checksum if (valid(ipv4));
}

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv6.srcAddr;
    ipv6.dstAddr;
    ipv6.flowLabel;
    rt.l4_proto;
    l4.srcPort;
    l4.dstPort;
}

field_list_calculation flow_hash {
    input {
        flow_fields;
    }
    algorithm : crc32;
    output_width : 14;
}

counter punted {
    type : packets;
    instance_count : 4;
}

action take_tags() {
    modify_field(rt.outer_vid, vlan[0].vid);
    modify_field(rt.inner_vid, vlan[1].vid);
}

action take_outer_tag() {
    modify_field(rt.outer_vid, vlan[0].vid);
}

action untagged() {
    no_op();
}

table tag_extract {
    reads {
        vlan[0] : valid;
        vlan[1] : valid;
    }
    actions {
        take_tags;
        take_outer_tag;
        untagged;
    }
    size : 4;
}

action set_rif(rif, vrf, mac) {
    modify_field(rt.rif, rif);
    modify_field(rt.vrf, vrf);
    modify_field(rt.rif_mac, mac);
}

action bridge_only() {
    modify_field(rt.vrf, 0);
}

action_profile rif_attributes {
    actions {
        set_rif;
        bridge_only;
    }
    size : 512;
}

table port_vlan_to_rif {
    reads {
        standard_metadata.ingress_port : exact;
        rt.outer_vid : exact;
        rt.inner_vid : ternary;
    }
    action_profile : rif_attributes;
    size : 4096;
}

action route_to_group(group) {
    modify_field(rt.group, group);
    modify_field(rt.routed, 1);
}

action leak(vrf) {
    modify_field(rt.leak_vrf, vrf);
}

action no_route() {
    drop();
}

table ipv4_routes {
    reads {
        rt.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    actions {
        route_to_group;
        leak;
        no_route;
    }
    default_action : no_route();
    size : 16384;
}

table ipv4_leaked_routes {
    reads {
        rt.leak_vrf : exact;
        ipv4.dstAddr : lpm;
    }
    actions {
        route_to_group;
        no_route;
    }
    default_action : no_route();
    size : 1024;
}

table ipv6_routes {
    reads {
        rt.vrf : exact;
        ipv6.dstAddr : lpm;
    }
    actions {
        route_to_group;
        leak;
        no_route;
    }
    default_action : no_route();
    size : 8192;
}

table ipv6_leaked_routes {
    reads {
        rt.leak_vrf : exact;
        ipv6.dstAddr : lpm;
    }
    actions {
        route_to_group;
        no_route;
    }
    default_action : no_route();
    size : 1024;
}

action set_nexthop(port, dmac, vid) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.srcAddr, rt.rif_mac);
    modify_field(ethernet.dstAddr, dmac);
    modify_field(vlan[0].vid, vid);
}

action_profile nexthops {
    actions {
        set_nexthop;
        no_route;
    }
    size : 4096;
    dynamic_action_selection : nexthop_selector;
}

action_selector nexthop_selector {
    selection_key : flow_hash;
    selection_mode : fair;
}

table ecmp_groups {
    reads {
        rt.group : exact;
    }
    action_profile : nexthops;
    size : 2048;
}

action decrement_v4() {
    subtract_from_field(ipv4.ttl, 1);
}

action decrement_v6() {
    subtract_from_field(ipv6.hopLimit, 1);
}

table ttl_rewrite {
    reads {
        ipv4 : valid;
        ipv6 : valid;
    }
    actions {
        decrement_v4;
        decrement_v6;
    }
    size : 2;
}

action punt_to_cpu(cpu_port, idx) {
    modify_field(standard_metadata.egress_spec, cpu_port);
    count(punted, idx);
}

table punt {
    reads {
        ethernet.etherType : exact;
        vlan[0].etherType : ternary;
    }
    actions {
        punt_to_cpu;
    }
    default_action : punt_to_cpu(64, 0);
    size : 4;
}

control route_v4 {
    apply(ipv4_routes) {
        leak {
            apply(ipv4_leaked_routes);
        }
    }
}

control route_v6 {
    apply(ipv6_routes) {
        leak {
            apply(ipv6_leaked_routes);
        }
    }
}

control ingress {
    if (rt.punt == 1) {
        apply(punt);
    } else {
        apply(tag_extract);
        apply(port_vlan_to_rif);
        if (rt.vrf != 0 and ethernet.dstAddr == rt.rif_mac) {
            if (valid(ipv4) and ipv4.ttl > 1) {
                route_v4();
            } else if (valid(ipv6) and ipv6.hopLimit > 1) {
                route_v6();
            }
            if (rt.routed == 1) {
                apply(ecmp_groups);
                apply(ttl_rewrite);
            }
        }
    }
}

control egress {
}
