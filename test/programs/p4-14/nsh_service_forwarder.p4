// A service function forwarder for network service headers, in P4_14.
// Packets carry an NSH either straight over Ethernet or inside VXLAN-GPE
// (whose UDP ports are a parser value set). The forwarder looks up the
// service path id and index: the next hop is a service function, picked
// among its instances by an action selector over the inner flow, or the end
// of the chain, where the NSH and its transport are stripped and the inner
// packet is routed. The NSH TTL and the service index are decremented on
// each hop; an expired packet is cloned to the collector and dropped. MD
// type 1 headers carry four context words, of which the first holds the
// tenant; MD type 2 headers carry variable-length metadata. Each path has
// a byte meter (red drops) and a packet counter; a register remembers the
// index last seen per path, which goes into the report of an expired packet.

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

header_type vxlan_gpe_t {
    fields {
        flags : 8;
        reserved : 16;
        next_proto : 8;
        vni : 24;
        reserved2 : 8;
    }
}

header_type nsh_base_t {
    fields {
        version : 2;
        oam : 1;
        unused : 1;
        ttl : 6;
        len : 6;
        reserved : 4;
        md_type : 4;
        next_proto : 8;
        spi : 24;
        si : 8;
    }
}

header_type nsh_md1_t {
    fields {
        tenant : 32;
        ctx1 : 32;
        ctx2 : 32;
        ctx3 : 32;
    }
}

// One context TLV; the service functions of our chains pad their
// metadata to whole words, so len counts the data bytes including padding.
header_type nsh_md2_t {
    fields {
        md_class : 16;
        tlv_type : 8;
        unassigned : 1;
        len : 7;
        data : *;
    }
    length : len + 4;
    max_length : 132;
}

header_type tcp_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type sff_metadata_t {
    fields {
        tenant : 32;
        end_of_chain : 1;
        path_color : 2;
        last_si : 8;
        policed : 1;
        nh_port : 9;
        transport : 2;
    }
}

header ethernet_t ethernet;
header ipv4_t outer_ipv4;
header udp_t outer_udp;
header vxlan_gpe_t vxlan_gpe;
header nsh_base_t nsh_base;
header nsh_md1_t nsh_md1;
header nsh_md2_t nsh_md2;
header ethernet_t inner_ethernet;
header ipv4_t inner_ipv4;
header tcp_ports_t inner_ports;
metadata sff_metadata_t sff;

@pragma parser_value_set_size 4
parser_value_set gpe_ports;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x894f : parse_nsh;
        0x0800 : parse_outer_ipv4;
        default : ingress;
    }
}

parser parse_outer_ipv4 {
    extract(outer_ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x000511 : parse_outer_udp;
        default : ingress;
    }
}

parser parse_outer_udp {
    extract(outer_udp);
    return select(latest.dstPort) {
        gpe_ports : parse_vxlan_gpe;
        default : ingress;
    }
}

parser parse_vxlan_gpe {
    extract(vxlan_gpe);
    set_metadata(sff.transport, 1);
    return select(latest.next_proto) {
        4 : parse_nsh;
        default : ingress;
    }
}

parser parse_nsh {
    extract(nsh_base);
    return select(latest.md_type) {
        1 : parse_nsh_md1;
        2 : parse_nsh_md2;
        default : ingress;
    }
}

parser parse_nsh_md1 {
    extract(nsh_md1);
    set_metadata(sff.tenant, latest.tenant);
    return parse_nsh_payload;
}

parser parse_nsh_md2 {
    extract(nsh_md2);
    return parse_nsh_payload;
}

parser parse_nsh_payload {
    return select(nsh_base.next_proto) {
        1 : parse_inner_ipv4;
        3 : parse_inner_ethernet;
        default : ingress;
    }
}

parser parse_inner_ethernet {
    extract(inner_ethernet);
    return select(latest.etherType, current(0, 4)) {
        0x08004 : parse_inner_ipv4;
        default : ingress;
    }
}

parser parse_inner_ipv4 {
    extract(inner_ipv4);
    return select(latest.protocol) {
        6 : parse_inner_ports;
        17 : parse_inner_ports;
        default : ingress;
    }
}

parser parse_inner_ports {
    extract(inner_ports);
    return ingress;
}

field_list inner_flow {
    inner_ipv4.srcAddr;
    inner_ipv4.dstAddr;
    inner_ipv4.protocol;
    inner_ports.srcPort;
    inner_ports.dstPort;
}

field_list_calculation inner_flow_hash {
    input {
        inner_flow;
    }
    algorithm : crc32;
    output_width : 14;
}

field_list outer_ipv4_fields {
    outer_ipv4.version;
    outer_ipv4.ihl;
    outer_ipv4.diffserv;
    outer_ipv4.totalLen;
    outer_ipv4.identification;
    outer_ipv4.flags;
    outer_ipv4.fragOffset;
    outer_ipv4.ttl;
    outer_ipv4.protocol;
    outer_ipv4.srcAddr;
    outer_ipv4.dstAddr;
}

field_list_calculation outer_ipv4_checksum {
    input {
        outer_ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field outer_ipv4.hdrChecksum {
    verify outer_ipv4_checksum;
    update outer_ipv4_checksum if (valid(outer_ipv4));
}

field_list expired_report {
    sff.tenant;
    sff.last_si;
    standard_metadata.ingress_port;
}

field_list unknown_path {
    nsh_base.spi;
    nsh_base.si;
    sff.tenant;
}

meter path_meter {
    type : bytes;
    instance_count : 1024;
}

counter path_packets {
    type : packets;
    instance_count : 1024;
}

register last_index {
    width : 8;
    instance_count : 1024;
}

action _drop() {
    drop();
}

action report_unknown() {
    generate_digest(0x1, unknown_path);
    drop();
}

action check_path(path_index) {
    execute_meter(path_meter, path_index, sff.path_color);
    count(path_packets, path_index);
    register_read(sff.last_si, last_index, path_index);
    register_write(last_index, path_index, nsh_base.si);
}

table path_check {
    reads {
        nsh_base.spi : exact;
    }
    actions {
        check_path;
        report_unknown;
    }
    default_action : report_unknown();
    size : 1024;
}

action expire() {
    clone_ingress_pkt_to_egress(32, expired_report);
    drop();
}

table ttl_check {
    actions {
        expire;
    }
    default_action : expire();
    size : 1;
}

action to_service_function(port, sf_mac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, sf_mac);
    subtract_from_field(nsh_base.si, 1);
    subtract_from_field(nsh_base.ttl, 1);
}

action end_of_chain() {
    modify_field(sff.end_of_chain, 1);
}

action_profile sf_instances {
    actions {
        to_service_function;
        end_of_chain;
        _drop;
    }
    size : 4096;
    dynamic_action_selection : sf_select;
}

action_selector sf_select {
    selection_key : inner_flow_hash;
}

counter sff_hits {
    type : packets_and_bytes;
    direct : service_forwarding;
}

table service_forwarding {
    reads {
        nsh_base.spi : exact;
        nsh_base.si : exact;
        sff.tenant : ternary;
    }
    action_profile : sf_instances;
    size : 8192;
}

action strip_nsh() {
    remove_header(nsh_md1);
    remove_header(nsh_md2);
    remove_header(nsh_base);
    remove_header(vxlan_gpe);
    remove_header(outer_udp);
    remove_header(outer_ipv4);
    modify_field(ethernet.etherType, 0x0800);
}

action strip_nsh_l2() {
    strip_nsh();
    copy_header(ethernet, inner_ethernet);
    remove_header(inner_ethernet);
}

table decap {
    reads {
        nsh_base.next_proto : exact;
    }
    actions {
        strip_nsh;
        strip_nsh_l2;
        _drop;
    }
    default_action : _drop();
    size : 4;
}

action route(port, nh_mac, my_mac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, nh_mac);
    modify_field(ethernet.srcAddr, my_mac);
    add_to_field(inner_ipv4.ttl, -1);
}

table tenant_routes {
    reads {
        sff.tenant : exact;
        inner_ipv4.dstAddr : lpm;
    }
    actions {
        route;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

action police_drop() {
    modify_field(sff.policed, 1);
    drop();
}

table police {
    actions {
        police_drop;
    }
    default_action : police_drop();
    size : 1;
}

control ingress {
    if (valid(nsh_base)) {
        if (nsh_base.ttl <= 1) {
            apply(ttl_check);
        } else {
            apply(path_check) {
                check_path {
                    if (sff.path_color == 2) {
                        apply(police);
                    } else {
                        apply(service_forwarding);
                    }
                }
            }
        }
        if (sff.end_of_chain == 1) {
            apply(decap);
            apply(tenant_routes);
        }
    }
}

action rewrite_outer(src_mac) {
    modify_field(ethernet.srcAddr, src_mac);
}

table egress_rewrite {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        rewrite_outer;
    }
    size : 256;
}

control egress {
    if (standard_metadata.instance_type == 0) {
        apply(egress_rewrite);
    }
}
