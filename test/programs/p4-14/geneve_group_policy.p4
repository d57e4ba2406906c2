// The Geneve tunnel end of a hypervisor's NIC, in P4_14, enforcing group
// policy. The fabric sends tenant frames in Geneve with a security-group
// option (the operator's option class 0x0103, type 1) beside any other
// options, which are parsed by their length into a stack of
// variable-length option headers and otherwise ignored. The tunnel's VNI
// names the tenant; a ternary policy on the tenant, the source's group and
// the inner destination port decides whether the frame reaches the VM's
// port, is dropped, or goes to the inspection port. Tenants are policed by
// a direct meter on their table, and permitted frames are counted per
// group; each frame leaves without its outer headers and options.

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

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type geneve_t {
    fields {
        version : 2;
        optLen : 6;
        oam : 1;
        critical : 1;
        reserved : 6;
        protoType : 16;
        vni : 24;
        reserved2 : 8;
    }
}

header_type geneve_opt_t {
    fields {
        optClass : 16;
        optType : 8;
        reserved : 3;
        dataLen : 5;
        data : *;
    }
    length : dataLen * 4 + 4;
    max_length : 128;
}

header_type group_opt_t {
    fields {
        optClass : 16;
        optType : 8;
        reserved : 3;
        dataLen : 5;
        group : 16;
        flags : 16;
    }
}

header_type policy_metadata_t {
    fields {
        opt_left : 8;
        opt_words : 8;
        group : 16;
        tenant : 16;
        colour : 2;
        vm_port : 9;
    }
}

header ethernet_t outer_ethernet;
header ipv4_t outer_ipv4;
header udp_t outer_udp;
header geneve_t geneve;
header geneve_opt_t geneve_opt[4];
header group_opt_t group_opt;
header ethernet_t ethernet;
header ipv4_t ipv4;
header l4_ports_t l4;
metadata policy_metadata_t pm;

parser start {
    extract(outer_ethernet);
    return select(latest.etherType) {
        0x0800 : parse_outer_ipv4;
        default : ingress;
    }
}

parser parse_outer_ipv4 {
    extract(outer_ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00011 : parse_outer_udp;
        default : ingress;
    }
}

parser parse_outer_udp {
    extract(outer_udp);
    return select(latest.dstPort) {
        6081 : parse_geneve;
        default : ingress;
    }
}

parser parse_geneve {
    extract(geneve);
    // Widened first: the product has the width of its operands.
    set_metadata(pm.opt_left, latest.optLen);
    set_metadata(pm.opt_left, pm.opt_left * 4);
    return select(latest.version, latest.protoType) {
        0x06558 : parse_first_option;
        default : ingress;
    }
}

// The fabric puts the group option first; one found later is kept with the
// other options and does not count.
parser parse_first_option {
    return select(pm.opt_left, current(0, 24), current(27, 5)) {
        // The key is 37 bits: the length left, then 24 and 5 bits.
        0x0 mask 0x1fe0000000 : parse_inner_ethernet;
        0x206021 mask 0x1fffffff : parse_group_option;
        default : parse_other_option;
    }
}

parser parse_group_option {
    extract(group_opt);
    set_metadata(pm.group, latest.group);
    set_metadata(pm.opt_left, pm.opt_left - 8);
    return select(pm.opt_left) {
        0 : parse_inner_ethernet;
        default : parse_other_option;
    }
}

parser parse_other_option {
    extract(geneve_opt[next]);
    set_metadata(pm.opt_words, latest.dataLen);
    set_metadata(pm.opt_left, pm.opt_left - (pm.opt_words * 4 + 4));
    return select(pm.opt_left) {
        0 : parse_inner_ethernet;
        default : parse_other_option;
    }
}

parser parse_inner_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_inner_ipv4;
        default : ingress;
    }
}

parser parse_inner_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00006 : parse_l4;
        0xa00011 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

meter tenant_rate {
    type : bytes;
    direct : tenants;
    result : pm.colour;
}

counter group_packets {
    type : packets_and_bytes;
    instance_count : 65536;
}

action set_tenant(tenant, vm_port) {
    modify_field(pm.tenant, tenant);
    modify_field(pm.vm_port, vm_port);
}

action not_ours() {
    drop();
}

table tenants {
    reads {
        geneve.vni : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        set_tenant;
        not_ours;
    }
    size : 4096;
}

action decap() {
    remove_header(outer_ethernet);
    remove_header(outer_ipv4);
    remove_header(outer_udp);
    remove_header(geneve);
    remove_header(group_opt);
    pop(geneve_opt, 4);
}

action permit() {
    modify_field(standard_metadata.egress_spec, pm.vm_port);
    count(group_packets, pm.group);
    decap();
}

action inspect(port) {
    modify_field(standard_metadata.egress_spec, port);
    decap();
}

action deny() {
    drop();
}

table group_policy {
    reads {
        pm.tenant : exact;
        pm.group : ternary;
        l4.dstPort : range;
        group_opt : valid;
    }
    actions {
        permit;
        inspect;
        deny;
    }
    size : 8192;
}

table police {
    actions {
        deny;
    }
    size : 1;
}

action to_host() {
    modify_field(standard_metadata.egress_spec, 0);
}

table to_host_stack {
    actions {
        to_host;
    }
    size : 1;
}

control ingress {
    if (valid(geneve) and valid(ethernet)) {
        apply(tenants) {
            set_tenant {
                if (pm.colour == 2) {
                    apply(police);
                } else {
                    apply(group_policy);
                }
            }
        }
    } else {
        apply(to_host_stack);
    }
}

control egress {
}
