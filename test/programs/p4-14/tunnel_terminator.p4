// A tunnel terminator in P4_14. Packets arrive either as MPLS (a stack of
// up to three labels, the payload told apart by peeking at its first
// nibble) or as IPv4 carrying UDP to one of the VXLAN ports the control
// plane configures. IPv4 headers may carry options. A terminated tunnel is
// stripped (labels popped, or the outer Ethernet/IPv4/UDP/VXLAN headers
// removed and the inner Ethernet copied out), the inner packet is looked
// up once more after a recirculation, and every checksum that the
// rewrite touches is verified on the way in and recomputed on the way out.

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

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type vxlan_t {
    fields {
        flags : 8;
        reserved : 24;
        vni : 24;
        reserved2 : 8;
    }
}

header_type tunnel_metadata_t {
    fields {
        tunnel_type : 2;
        vni : 24;
        label : 20;
        terminated : 1;
        pass : 2;
        vrf : 10;
        l4_port : 16;
        errors : 8 (saturating);
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
    }
}

header ethernet_t ethernet;
header mpls_t mpls[3];
header ipv4_t ipv4;
header udp_t udp;
header vxlan_t vxlan;
header ethernet_t inner_ethernet;
header ipv4_t inner_ipv4;
header udp_t inner_udp;
metadata tunnel_metadata_t tunnel;
metadata intrinsic_metadata_t intrinsic_metadata;

@pragma parser_value_set_size 8
parser_value_set vxlan_ports;

parser start {
    return parse_ethernet;
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x8847 : parse_mpls;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_mpls {
    extract(mpls[next]);
    return select(latest.bos) {
        0 : parse_mpls;
        default : parse_mpls_payload;
    }
}

parser parse_mpls_payload {
    set_metadata(tunnel.tunnel_type, 1);
    set_metadata(tunnel.label, mpls[last].label);
    return select(current(0, 4)) {
        4 : parse_inner_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x0000511 mask 0x1fff0ff : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    set_metadata(tunnel.l4_port, latest.dstPort);
    return select(latest.dstPort) {
        vxlan_ports : parse_vxlan;
        default : ingress;
    }
}

parser parse_vxlan {
    extract(vxlan);
    set_metadata(tunnel.tunnel_type, 2);
    set_metadata(tunnel.vni, latest.vni);
    return parse_inner_ethernet;
}

parser parse_inner_ethernet {
    extract(inner_ethernet);
    return select(latest.etherType) {
        0x0800 : parse_inner_ipv4;
        default : ingress;
    }
}

parser parse_inner_ipv4 {
    extract(inner_ipv4);
    return select(latest.protocol) {
        17 : parse_inner_udp;
        default : ingress;
    }
}

parser parse_inner_udp {
    extract(inner_udp);
    set_metadata(tunnel.l4_port, latest.dstPort);
    return ingress;
}

field_list outer_ipv4_fields {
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

field_list inner_ipv4_fields {
    inner_ipv4.version;
    inner_ipv4.ihl;
    inner_ipv4.diffserv;
    inner_ipv4.totalLen;
    inner_ipv4.identification;
    inner_ipv4.flags;
    inner_ipv4.fragOffset;
    inner_ipv4.ttl;
    inner_ipv4.protocol;
    inner_ipv4.srcAddr;
    inner_ipv4.dstAddr;
    inner_ipv4.options;
}

field_list inner_udp_fields {
    inner_ipv4.srcAddr;
    inner_ipv4.dstAddr;
    8'0;
    inner_ipv4.protocol;
    inner_udp.length_;
    inner_udp.srcPort;
    inner_udp.dstPort;
    inner_udp.length_;
    payload;
}

field_list_calculation outer_ipv4_checksum {
    input {
        outer_ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

field_list_calculation inner_ipv4_checksum {
    input {
        inner_ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

field_list_calculation inner_udp_checksum {
    input {
        inner_udp_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify outer_ipv4_checksum if (valid(ipv4));
}

calculated_field inner_ipv4.hdrChecksum {
    verify inner_ipv4_checksum if (valid(inner_ipv4));
    update inner_ipv4_checksum if (valid(inner_ipv4));
}

calculated_field inner_udp.checksum {
    update inner_udp_checksum if (inner_udp.checksum != 0);
}

field_list recirculate_fields {
    tunnel.terminated;
    tunnel.pass;
    tunnel.vrf;
}

counter tunnel_hits {
    type : packets_and_bytes;
    direct : tunnel_term;
    min_width : 32;
}

counter vni_errors {
    type : packets;
    instance_count : 4096;
    saturating;
}

register label_last_seen {
    width : 48;
    instance_count : 1024;
}

action term_vxlan(vrf) {
    modify_field(tunnel.vrf, vrf);
    modify_field(tunnel.terminated, 1);
    copy_header(ethernet, inner_ethernet);
    remove_header(inner_ethernet);
    remove_header(vxlan);
    remove_header(udp);
    remove_header(ipv4);
}

action term_mpls(vrf) {
    modify_field(tunnel.vrf, vrf);
    modify_field(tunnel.terminated, 1);
    register_write(label_last_seen, tunnel.label,
                   intrinsic_metadata.ingress_global_timestamp);
    pop(mpls, 3);
    modify_field(ethernet.etherType, 0x0800);
}

action pop_one_label() {
    pop(mpls, 1);
    subtract_from_field(mpls[0].ttl, 1);
}

action bad_vni() {
    count(vni_errors, tunnel.vni);
    add_to_field(tunnel.errors, 1);
    drop();
}

action pass_through() {
}

action go_round() {
    modify_field(tunnel.pass, 1);
    recirculate(recirculate_fields);
}

action set_egress(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    subtract_from_field(inner_ipv4.ttl, 1);
}

action drop_inner() {
    drop();
}

action set_inner_dscp(dscp) {
    modify_field(inner_ipv4.diffserv, dscp, 0xfc);
}

table tunnel_term {
    reads {
        tunnel.tunnel_type : exact;
        tunnel.vni : ternary;
        tunnel.label : ternary;
        ipv4.dstAddr : ternary;
    }
    actions {
        term_vxlan;
        term_mpls;
        pop_one_label;
        bad_vni;
        pass_through;
    }
    default_action : pass_through;
    size : 2048;
}

table recirc {
    actions {
        go_round;
    }
    default_action : go_round;
    size : 1;
}

table inner_route {
    reads {
        tunnel.vrf : exact;
        inner_ipv4.dstAddr : lpm;
    }
    actions {
        set_egress;
        drop_inner;
    }
    default_action : drop_inner;
    size : 8192;
}

table inner_classify {
    reads {
        inner_ipv4.protocol : exact;
        tunnel.l4_port : range;
        inner_udp : valid;
    }
    actions {
        set_inner_dscp;
        pass_through;
    }
    size : 256;
}

control ingress {
    if (tunnel.pass == 0) {
        if (valid(vxlan) or valid(mpls[0])) {
            apply(tunnel_term) {
                term_vxlan {
                    apply(recirc);
                }
                term_mpls {
                    apply(recirc);
                }
                bad_vni {
                }
                default {
                    if (valid(inner_ipv4)) {
                        apply(inner_classify);
                    }
                }
            }
        }
    } else {
        if (valid(inner_ipv4) and inner_ipv4.ttl > 1) {
            apply(inner_route) {
                miss {
                    apply(inner_classify);
                }
            }
        }
    }
}

control egress {
}
