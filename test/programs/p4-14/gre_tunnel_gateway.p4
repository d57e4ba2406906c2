// GRE tunnel gateway, in P4_14. Traffic from the site towards a remote
// site is wrapped in GRE over IPv4 (the outer header starts as a copy of
// the inner one), with the tunnel picked among equal-cost uplinks by a
// flow hash. GRE packets arriving for one of the gateway's own addresses
// are unwrapped and sent round once more to be routed as the inner packet.
// TCP SYNs crossing a tunnel get their MSS option lowered to leave room for
// the extra headers. Every tunnel keeps a signed credit of bytes that
// drifts with its load, and egress exports a sampled, cut-down copy of
// tunnelled packets to a collector.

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

header_type gre_t {
    fields {
        c : 1;
        r : 1;
        k : 1;
        s : 1;
        recurse : 3;
        flags : 5;
        ver : 3;
        proto : 16;
    }
}

header_type tcp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        seqNo : 32;
        ackNo : 32;
        dataOffset : 4;
        res : 6;
        flags : 6;
        window : 16;
        checksum : 16;
        urgentPtr : 16;
    }
}

header_type tcp_mss_t {
    fields {
        kind : 8;
        len : 8;
        mss : 16;
    }
}

header_type gw_metadata_t {
    fields {
        tunnel : 10;
        decapped : 1;
        sample : 8;
        sampled : 1;
        flow_hash : 14;
        mss_limit : 16;
        credit : 16 (signed);
        tunnel_color : 2;
        tcp_len : 16;
        errors : 8 (saturating);
    }
}

header ethernet_t ethernet;
header ipv4_t outer_ipv4;
header gre_t gre;
header ipv4_t ipv4;
header tcp_t tcp;
header tcp_mss_t mss;
metadata gw_metadata_t gw;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_first_ipv4;
        default : ingress;
    }
}

parser parse_first_ipv4 {
    return select(current(72, 8)) {
        47 : parse_outer_ipv4;
        default : parse_ipv4;
    }
}

parser parse_outer_ipv4 {
    extract(outer_ipv4);
    return select(latest.ihl, latest.fragOffset) {
        0xa000 : parse_gre;
        default : ingress;
    }
}

parser parse_gre {
    extract(gre);
    return select(latest.c, latest.k, latest.s, latest.ver, latest.proto) {
        0x000800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00006 : parse_tcp;
        default : ingress;
    }
}

parser parse_tcp {
    extract(tcp);
    return select(latest.dataOffset) {
        5 : ingress;
        default : parse_tcp_options;
    }
}

// A SYN whose first option is the MSS.
parser parse_tcp_options {
    return select(tcp.flags, current(0, 16)) {
        0x020204 mask 0x02ffff : parse_mss;
        default : ingress;
    }
}

parser parse_mss {
    extract(mss);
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

field_list outer_fields {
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

field_list_calculation ipv4_csum {
    input {
        ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

field_list_calculation outer_csum {
    input {
        outer_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_csum if (ipv4.ihl == 5);
    update ipv4_csum if (ipv4.ihl == 5);
}

calculated_field outer_ipv4.hdrChecksum {
    update outer_csum if (valid(outer_ipv4));
}

field_list tcp_pseudo {
    ipv4.srcAddr;
    ipv4.dstAddr;
    8'0;
    ipv4.protocol;
    gw.tcp_len;
    tcp.srcPort;
    tcp.dstPort;
    tcp.seqNo;
    tcp.ackNo;
    tcp.dataOffset;
    tcp.res;
    tcp.flags;
    tcp.window;
    tcp.urgentPtr;
    mss;
    payload;
}

field_list_calculation tcp_csum {
    input {
        tcp_pseudo;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field tcp.checksum {
    update tcp_csum if (valid(mss) and gw.tcp_len != 0);
}

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    tcp.srcPort;
    tcp.dstPort;
}

field_list_calculation flow_hash {
    input {
        flow_fields;
    }
    algorithm : crc32;
    output_width : 14;
}

field_list decap_state {
    gw.decapped;
}

field_list sample_state {
    gw.tunnel;
    gw.sampled;
}

action_selector uplink_selector {
    selection_key : flow_hash;
    selection_mode : fair;
}

action_profile uplinks {
    actions {
        to_uplink;
        no_uplink;
    }
    size : 256;
    dynamic_action_selection : uplink_selector;
}

counter tunnel_packets {
    type : packets_and_bytes;
    instance_count : 1024;
}

counter gateway_errors {
    type : packets;
    instance_count : 16;
    saturating;
}

meter tunnel_rate {
    type : bytes;
    instance_count : 1024;
    result : gw.tunnel_color;
}

register tunnel_credit {
    width : 16;
    instance_count : 1024;
    attributes : signed, saturating;
}

action error(code) {
    count(gateway_errors, code);
    add_to_field(gw.errors, 1);
    drop();
}

action encap(tunnel, src, dst, mss_limit) {
    add_header(outer_ipv4);
    copy_header(outer_ipv4, ipv4);
    modify_field(outer_ipv4.ihl, 5);
    modify_field(outer_ipv4.protocol, 47);
    modify_field(outer_ipv4.srcAddr, src);
    modify_field(outer_ipv4.dstAddr, dst);
    modify_field(outer_ipv4.ttl, 64);
    add(outer_ipv4.totalLen, ipv4.totalLen, 24);
    add_header(gre);
    modify_field(gre.proto, 0x0800);
    modify_field(gw.tunnel, tunnel);
    modify_field(gw.mss_limit, mss_limit);
    count(tunnel_packets, tunnel);
    execute_meter(tunnel_rate, tunnel, gw.tunnel_color);
}

action local_route() {
}

action decap() {
    remove_header(outer_ipv4);
    remove_header(gre);
    modify_field(gw.decapped, 1);
}

action go_round() {
    recirculate(decap_state);
}

action to_uplink(port, dmac, smac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
    subtract_from_field(ipv4.ttl, 1);
}

action no_uplink() {
    error(3);
}

action clamp_mss() {
    min(mss.mss, mss.mss, gw.mss_limit);
    modify_field(gw.tcp_len, ipv4.totalLen);
    subtract_from_field(gw.tcp_len, 20);
}

action charge(drift) {
    register_read(gw.credit, tunnel_credit, gw.tunnel);
    add_to_field(gw.credit, drift);
    register_write(tunnel_credit, gw.tunnel, gw.credit);
}

action draw_sample() {
    modify_field_rng_uniform(gw.sample, 0, 255);
}

action export(session, threshold) {
    modify_field(gw.sampled, 1);
    clone_egress_pkt_to_egress(session, sample_state);
    modify_field_conditionally(gw.sampled, gw.sample > threshold, 0);
}

action cut_copy(length) {
    truncate(length);
}

table tunnel_term {
    reads {
        outer_ipv4.dstAddr : exact;
        gre : valid;
    }
    actions {
        decap;
        error;
    }
    default_action : error(1);
    size : 64;
}

table decap_loop {
    actions {
        go_round;
    }
    default_action : go_round;
    size : 1;
}

table tunnel_select {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        encap;
        local_route;
    }
    default_action : local_route;
    size : 4096;
}

table uplink {
    reads {
        gw.tunnel : exact;
    }
    action_profile : uplinks;
    size : 1024;
}

table mss_clamp {
    actions {
        clamp_mss;
    }
    default_action : clamp_mss;
    size : 1;
}

table credit {
    reads {
        gw.tunnel_color : exact;
    }
    actions {
        charge;
    }
    default_action : charge(0);
    size : 4;
}

table sample_draw {
    actions {
        draw_sample;
    }
    default_action : draw_sample;
    size : 1;
}

table exporter {
    reads {
        gw.tunnel : ternary;
    }
    actions {
        export;
        local_route;
    }
    default_action : local_route;
    size : 256;
}

table export_cut {
    reads {
        standard_metadata.instance_type : exact;
    }
    actions {
        cut_copy;
        local_route;
    }
    default_action : local_route;
    size : 4;
}

control ingress {
    if (valid(outer_ipv4) and gw.decapped == 0) {
        apply(tunnel_term) {
            decap {
                apply(decap_loop);
            }
        }
    } else if (valid(ipv4)) {
        apply(tunnel_select) {
            encap {
                apply(credit);
                if (valid(mss)) {
                    apply(mss_clamp);
                }
            }
        }
        apply(uplink);
    }
}

control egress {
    if (standard_metadata.instance_type == 0) {
        if (gw.tunnel != 0) {
            apply(sample_draw);
            apply(exporter);
        }
    } else {
        apply(export_cut);
    }
}
