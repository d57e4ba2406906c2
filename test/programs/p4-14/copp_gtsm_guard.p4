// Control-plane policing in P4_14 for a router's own traffic. Packets to
// one of the router's addresses are classified by a ternary table on the
// protocol, ports, TCP flags and the validity of the VLAN tag (a routing
// protocol peer is on a routed port, never on an access VLAN), into a
// class with its own direct meter; red packets are dropped and counted,
// yellow ones get a low priority on the CPU queue. BGP sessions are
// protected by the generalised TTL security mechanism: a BGP packet from a
// peer whose TTL is below 255 minus the peer's hop count is dropped, and
// the first packet of an unknown peer is reported with a digest. ARP to
// the router is rate-limited per ingress port by an indirect meter.
// Transit traffic is routed; its TTL expiry is sent to the CPU too.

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

header_type tcp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        seqNo : 32;
        ackNo : 32;
        dataOffset : 4;
        res : 4;
        flags : 8;
        window : 16;
        checksum : 16;
        urgentPtr : 16;
    }
}

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type arp_t {
    fields {
        htype : 16;
        ptype : 16;
        hlen : 8;
        plen : 8;
        oper : 16;
    }
}

header_type copp_metadata_t {
    fields {
        l4_sport : 16;
        l4_dport : 16;
        for_us : 1;
        cpu_class : 4;
        color : 2;
        min_ttl : 8;
        nexthop : 12;
        queue : 3;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag;
header arp_t arp;
header ipv4_t ipv4;
header tcp_t tcp;
header udp_t udp;
metadata copp_metadata_t copp;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0806 : parse_arp;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag);
    return select(latest.etherType) {
        0x0806 : parse_arp;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_arp {
    extract(arp);
    return ingress;
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        6 : parse_tcp;
        17 : parse_udp;
        default : ingress;
    }
}

parser parse_tcp {
    extract(tcp);
    set_metadata(copp.l4_sport, latest.srcPort);
    set_metadata(copp.l4_dport, latest.dstPort);
    return ingress;
}

parser parse_udp {
    extract(udp);
    set_metadata(copp.l4_sport, latest.srcPort);
    set_metadata(copp.l4_dport, latest.dstPort);
    return ingress;
}

field_list ipv4_fields {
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
        ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum;
    update ipv4_checksum;
}

field_list new_bgp_peer {
    ipv4.srcAddr;
    ipv4.ttl;
    standard_metadata.ingress_port;
}

meter class_meter {
    type : packets;
    direct : cpu_classes;
    result : copp.color;
}

meter arp_meter {
    type : packets;
    instance_count : 512;
}

counter red_drops {
    type : packets;
    instance_count : 16;
}

action nop() {
    no_op();
}

action _drop() {
    drop();
}

action router_address() {
    modify_field(copp.for_us, 1);
}

table my_addresses {
    reads {
        ipv4.dstAddr : exact;
    }
    actions {
        router_address;
        nop;
    }
    default_action : nop();
    size : 256;
}

action set_cpu_class(cpu_class, queue) {
    modify_field(copp.cpu_class, cpu_class);
    modify_field(copp.queue, queue);
    modify_field(standard_metadata.egress_spec, 192);
}

table cpu_classes {
    reads {
        vlan_tag : valid;
        ipv4.protocol : ternary;
        copp.l4_sport : range;
        copp.l4_dport : range;
        tcp.flags : ternary;
    }
    actions {
        set_cpu_class;
        _drop;
    }
    default_action : _drop();
    size : 128;
}

action red_drop() {
    count(red_drops, copp.cpu_class);
    drop();
}

action low_priority() {
    modify_field(copp.queue, 0);
}

table color_action {
    reads {
        copp.color : exact;
    }
    actions {
        red_drop;
        low_priority;
        nop;
    }
    default_action : nop();
    size : 4;
}

action set_min_ttl(min_ttl) {
    modify_field(copp.min_ttl, min_ttl);
}

action report_peer() {
    generate_digest(1, new_bgp_peer);
    drop();
}

table bgp_peers {
    reads {
        ipv4.srcAddr : exact;
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_min_ttl;
        report_peer;
    }
    default_action : report_peer();
    size : 1024;
}

table gtsm_drop {
    actions {
        _drop;
    }
    default_action : _drop();
    size : 1;
}

action police_arp() {
    execute_meter(arp_meter, standard_metadata.ingress_port, copp.color);
    modify_field(standard_metadata.egress_spec, 192);
}

table arp_trap {
    reads {
        arp.oper : exact;
        arp : valid;
    }
    actions {
        police_arp;
        nop;
    }
    default_action : nop();
    size : 4;
}

table arp_police {
    reads {
        copp.color : exact;
    }
    actions {
        _drop;
        nop;
    }
    default_action : nop();
    size : 4;
}

action set_nexthop(nexthop) {
    modify_field(copp.nexthop, nexthop);
    subtract_from_field(ipv4.ttl, 1);
}

action ttl_expired() {
    modify_field(standard_metadata.egress_spec, 192);
    modify_field(copp.queue, 1);
}

table ipv4_fib {
    reads {
        ipv4.ttl : range;
        ipv4.dstAddr : lpm;
    }
    actions {
        set_nexthop;
        ttl_expired;
        _drop;
    }
    default_action : _drop();
    size : 8192;
}

action set_egress(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
}

table nexthops {
    reads {
        copp.nexthop : exact;
    }
    actions {
        set_egress;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

control ingress {
    if (valid(arp)) {
        apply(arp_trap) {
            police_arp {
                apply(arp_police);
            }
        }
    } else {
        if (valid(ipv4)) {
            apply(my_addresses);
            if (copp.for_us == 1) {
                if (valid(tcp) and (tcp.dstPort == 179 or tcp.srcPort == 179)) {
                    apply(bgp_peers);
                    if (ipv4.ttl < copp.min_ttl) {
                        apply(gtsm_drop);
                    }
                }
                apply(cpu_classes);
                apply(color_action);
            } else {
                apply(ipv4_fib) {
                    set_nexthop {
                        apply(nexthops);
                    }
                }
            }
        }
    }
}

control egress {
}
