// Provider-edge router of an MPLS VPN, in P4_14. Customer-facing ports
// carry IPv4, options included; the PE looks the destination up in the
// port's VRF and imposes a VPN label and a transport label, the traffic
// class taken from the precedence bits and the label TTL from the IPv4 TTL
// when the VRF propagates it. Core-facing ports carry label stacks: a
// transit label is swapped, the penultimate hop pops, and a VPN label is
// disposed of and the inner IPv4 routed in its VRF. Traffic leaked from
// one VRF into another goes round once more with its new VRF; packets
// whose TTL runs out stop at once.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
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
        options : *;
    }
    length : ihl * 4;
    max_length : 60;
}

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type pe_metadata_t {
    fields {
        vrf : 12;
        core_port : 1;
        uniform_ttl : 1;
        leaked : 1;
        disposed : 1;
        labels : 2;
        hash_hi : 16;
        hash_lo : 16;
        entropy : 20;
        next_vrf : 12;
    }
}

header ethernet_t ethernet;
header mpls_t mpls[3];
header ipv4_t ipv4;
header l4_ports_t l4;
metadata pe_metadata_t pe;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8847 : parse_mpls;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_mpls {
    extract(mpls[next]);
    set_metadata(pe.labels, pe.labels + 1);
    return select(latest.bos) {
        0 : parse_mpls;
        default : parse_mpls_payload;
    }
}

parser parse_mpls_payload {
    return select(current(0, 4)) {
        4 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        6 : parse_l4;
        17 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

field_list ipv4_checksum_fields {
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
    ipv4.options;
}

field_list_calculation ipv4_checksum {
    input {
        ipv4_checksum_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum;
    update ipv4_checksum;
}

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    l4.srcPort;
    l4.dstPort;
}

field_list_calculation flow_hash_hi {
    input {
        flow_fields;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation flow_hash_lo {
    input {
        flow_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

field_list leak_state {
    pe.vrf;
    pe.leaked;
}

counter label_packets {
    type : packets;
    direct : label_lookup;
    min_width : 32;
}

counter vrf_bytes {
    type : bytes;
    instance_count : 4096;
}

action skip() {
    no_op();
}

action discard() {
    drop();
}

action set_customer_port(vrf, uniform_ttl) {
    modify_field(pe.vrf, vrf);
    modify_field(pe.uniform_ttl, uniform_ttl);
}

action set_core_port() {
    modify_field(pe.core_port, 1);
}

action ttl_expired() {
    drop();
    exit();
}

action swap_label(label, port, dmac) {
    modify_field(mpls[0].label, label);
    subtract_from_field(mpls[0].ttl, 1);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
}

action penultimate_pop(port, dmac) {
    modify_field_conditionally(mpls[1].ttl, valid(mpls[1]), mpls[0].ttl - 1);
    pop(mpls, 1);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
}

action dispose(vrf) {
    modify_field(pe.vrf, vrf);
    modify_field(pe.disposed, 1);
    modify_field_conditionally(ipv4.ttl, pe.uniform_ttl, mpls[0].ttl);
    pop(mpls, 3);
    modify_field(ethernet.etherType, 0x0800);
}

action compute_entropy() {
    modify_field_with_hash_based_offset(pe.hash_hi, 0, flow_hash_hi, 65536);
    modify_field_with_hash_based_offset(pe.hash_lo, 0, flow_hash_lo, 65536);
    funnel_shift_right(pe.entropy, pe.hash_hi, pe.hash_lo, 6);
}

action impose(vpn_label, transport_label, port, dmac) {
    push(mpls, 2);
    modify_field(mpls[0].label, transport_label);
    modify_field(mpls[0].bos, 0);
    modify_field_with_shift(mpls[0].tc, ipv4.diffserv, 5, 0x7);
    modify_field(mpls[1].label, vpn_label);
    modify_field(mpls[1].bos, 1);
    modify_field_with_shift(mpls[1].tc, ipv4.diffserv, 5, 0x7);
    modify_field(mpls[0].ttl, 255);
    modify_field_conditionally(mpls[0].ttl, pe.uniform_ttl, ipv4.ttl);
    modify_field(mpls[1].ttl, mpls[0].ttl);
    modify_field(ethernet.etherType, 0x8847);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    bit_xor(ipv4.identification, ipv4.identification, pe.entropy);
}

action route_local(port, dmac) {
    subtract_from_field(ipv4.ttl, 1);
    bit_andcb(ipv4.diffserv, ipv4.diffserv, 0x03);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
}

action leak_to(next_vrf) {
    modify_field(pe.next_vrf, next_vrf);
}

action rewrite_source(smac) {
    modify_field(ethernet.srcAddr, smac);
    count(vrf_bytes, pe.vrf);
}

action go_round() {
    modify_field(pe.vrf, pe.next_vrf);
    modify_field(pe.leaked, 1);
    recirculate(leak_state);
}

table port_role {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_customer_port;
        set_core_port;
        discard;
    }
    size : 256;
}

table ttl_check {
    reads {
        mpls[0] : valid;
        mpls[0].ttl : ternary;
        ipv4.ttl : ternary;
    }
    actions {
        ttl_expired;
        skip;
    }
    size : 8;
}

table label_lookup {
    reads {
        mpls[0].label : exact;
    }
    actions {
        swap_label;
        penultimate_pop;
        dispose;
        discard;
    }
    size : 16384;
}

table entropy {
    actions {
        compute_entropy;
    }
    default_action : compute_entropy();
    size : 1;
}

table vrf_routes {
    reads {
        pe.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    actions {
        impose;
        route_local;
        leak_to;
        discard;
    }
    size : 32768;
}

table source_mac {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        rewrite_source;
        skip;
    }
    size : 256;
}

table vrf_leak {
    reads {
        pe.next_vrf : exact;
    }
    actions {
        go_round;
        discard;
    }
    size : 64;
}

control route_in_vrf {
    apply(entropy);
    apply(vrf_routes);
}

control ingress {
    if (pe.leaked == 0) {
        apply(port_role);
    }
    apply(ttl_check);
    if (pe.core_port == 1 and valid(mpls[0])) {
        apply(label_lookup) {
            dispose {
                if (valid(ipv4)) {
                    route_in_vrf();
                }
            }
        }
    } else if (valid(ipv4) and pe.core_port == 0) {
        route_in_vrf();
    }
}

control egress {
    if (pe.next_vrf != 0 and pe.leaked == 0) {
        apply(vrf_leak);
    } else {
        apply(source_mac);
    }
}
