// Border router with weighted ECMP (WCMP) toward its uplinks (P4_14).
// A route gives one next hop (shared next-hop action profile) or a WCMP group
// whose member an action selector picks by a crc16 hash of the 5-tuple
// (weights = repeated members); a crc32 selector picks the LAG member behind
// the next hop. IPv4 checksum verified on ingress, rebuilt after the TTL
// decrement. Routes have a direct byte counter and a direct meter whose colour
// drives a DSCP remark; ports are policed by an indexed packet meter.
// Registers: last TTL per next hop (width), per-port summary (layout).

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

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type routing_metadata_t {
    fields {
        vrf : 8;
        wcmp_group : 12;
        nhop_index : 16;
        lag_id : 8;
        route_color : 2;
        port_color : 2;
        l4_srcPort : 16;
        l4_dstPort : 16;
        last_ttl : 8;
    }
}

header_type port_summary_t {
    fields {
        packets : 32;
        last_len : 16;
        flags : 8;
    }
}

header_type intrinsic_metadata_t { fields { checksum_error : 1; } }

header ethernet_t ethernet;
header ipv4_t ipv4;
header l4_ports_t l4;
metadata routing_metadata_t rmeta;
metadata port_summary_t summary;
metadata intrinsic_metadata_t intrinsic_metadata;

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
        0x0000506 : parse_l4;   // unfragmented TCP, no options
        0x0000511 : parse_l4;   // unfragmented UDP, no options
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    set_metadata(rmeta.l4_srcPort, latest.srcPort);
    set_metadata(rmeta.l4_dstPort, latest.dstPort);
    return ingress;
}

field_list ipv4_checksum_list {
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
    input { ipv4_checksum_list; }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum if (ipv4.ihl == 5);
    update ipv4_checksum if (ipv4.ihl == 5);
}

field_list five_tuple {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    rmeta.l4_srcPort;
    rmeta.l4_dstPort;
}

field_list_calculation wcmp_hash {
    input { five_tuple; }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation lag_hash {
    input { five_tuple; }
    algorithm : crc32;
    output_width : 32;
}

// ------------------------------------------------------------ stateful

counter route_bytes {
    type : bytes;
    direct : ipv4_lpm;
    min_width : 64;
}

counter nhop_packets {
    type : packets;
    instance_count : 65536;
    min_width : 32;
    saturating;
}

meter route_meter {
    type : bytes;
    direct : ipv4_lpm;
    result : rmeta.route_color;
}

meter port_policer { type : packets; instance_count : 512; }

register nhop_last_ttl { width : 8; instance_count : 65536; }

register port_summary { layout : port_summary_t; instance_count : 512; }

// ------------------------------------------------------------ actions

action _drop() { drop(); }

action police_port() {
    execute_meter(port_policer, standard_metadata.ingress_port, rmeta.port_color);
}

action set_vrf(vrf) {
    modify_field(rmeta.vrf, vrf);
    police_port();
}

action route_to_group(group) { modify_field(rmeta.wcmp_group, group); }

action route_to_nhop(nhop) { modify_field(rmeta.nhop_index, nhop); }

action set_wcmp_member(nhop) { modify_field(rmeta.nhop_index, nhop); }

action set_nhop(dmac, smac, lag_index) {
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
    modify_field(rmeta.lag_id, lag_index);
    add_to_field(ipv4.ttl, -1);
    count(nhop_packets, rmeta.nhop_index);
    register_read(rmeta.last_ttl, nhop_last_ttl, rmeta.nhop_index);
    register_write(nhop_last_ttl, rmeta.nhop_index, ipv4.ttl);
}

action set_lag_member(port) { modify_field(standard_metadata.egress_spec, port); }

action remark(dscp) { modify_field(ipv4.diffserv, dscp, 0xfc); }

action summarize(flags) {
    modify_field(summary.packets, rmeta.nhop_index);
    modify_field(summary.last_len, standard_metadata.packet_length);
    modify_field(summary.flags, flags);
    register_write(port_summary, standard_metadata.ingress_port, summary);
    drop();
}

// ------------------------------------------------------------ profiles

action_selector wcmp_selector { selection_key : wcmp_hash; }

action_profile wcmp_profile {
    actions { set_wcmp_member; _drop; }
    size : 4096;
    dynamic_action_selection : wcmp_selector;
}

action_profile nhop_profile {
    actions { set_nhop; _drop; }
    size : 16384;
}

action_selector lag_selector { selection_key : lag_hash; }

action_profile lag_profile {
    actions { set_lag_member; _drop; }
    size : 1024;
    dynamic_action_selection : lag_selector;
}

// ------------------------------------------------------------ tables

table port_to_vrf {
    reads { standard_metadata.ingress_port : exact; }
    actions { set_vrf; _drop; }
    default_action : _drop();
    size : 512;
}

table ipv4_lpm {
    reads {
        rmeta.vrf : exact;
        ipv4.dstAddr : lpm;
    }
    actions { route_to_group; route_to_nhop; _drop; }
    default_action : _drop();
    size : 65536;
}

table wcmp_group {
    reads { rmeta.wcmp_group : exact; }
    action_profile : wcmp_profile;
    size : 1024;
}

table nexthop {
    reads { rmeta.nhop_index : exact; }
    action_profile : nhop_profile;
    size : 65536;
}

table lag {
    reads { rmeta.lag_id : exact; }
    action_profile : lag_profile;
    size : 256;
}

table dscp_remark {
    reads {
        rmeta.route_color : exact;
        ipv4.diffserv mask 0xfc : ternary;
    }
    actions { remark; _drop; }
    size : 64;
}

table port_stats {
    reads { standard_metadata.ingress_port : exact; }
    actions { summarize; }
    size : 512;
}

control ingress {
    apply(port_to_vrf);
    if (rmeta.port_color == 2) {
        apply(port_stats);
    } else if (valid(ipv4) and ipv4.ttl > 1 and
               intrinsic_metadata.checksum_error == 0) {
        apply(ipv4_lpm) {
            route_to_group { apply(wcmp_group); }
        }
        apply(nexthop);
        apply(lag);
        if (rmeta.route_color != 0) { apply(dscp_remark); }
    }
}

control egress { }
