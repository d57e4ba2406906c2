// A stateless ACL with policing and sampling in P4_14. Each ACL rule
// permits, denies or polices; a policed rule has its own meter cell, and a
// red packet is dropped while a yellow one has its DSCP remarked. Denied
// TCP SYNs are reported to the controller by digest, so that it can see
// scans. One in 2^k permitted packets of a watched port is cloned to the
// sampling session with the rule that matched; the copy leaves the
// switch with a sample header in front and cut to 128 bytes. A register
// counts the hits of each rule, and the TCP checksum is updated after a
// port rewrite (the payload is part of its sum).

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

header_type sample_t {
    fields {
        rule : 16;
        in_port : 16;
        seq : 32;
    }
}

header_type acl_metadata_t {
    fields {
        rule : 16;
        color : 2;
        l4_src : 16;
        l4_dst : 16;
        draw : 16;
        sample_mask : 16;
        log2 : 4;
        watched : 1;
        hits : 32;
        tcp_len : 16;
        in_port : 9;
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header sample_t sample;
header ethernet_t ethernet;
header vlan_tag_t vlan_tag[2];
header ipv4_t ipv4;
header tcp_t tcp;
header udp_t udp;
metadata acl_metadata_t acl;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag[next]);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    set_metadata(acl.tcp_len, latest.totalLen - 20);
    return select(latest.fragOffset, latest.protocol) {
        0x000006 : parse_tcp;
        0x000011 : parse_udp;
        default : ingress;
    }
}

parser parse_tcp {
    extract(tcp);
    set_metadata(acl.l4_src, latest.srcPort);
    set_metadata(acl.l4_dst, latest.dstPort);
    return ingress;
}

parser parse_udp {
    extract(udp);
    set_metadata(acl.l4_src, latest.srcPort);
    set_metadata(acl.l4_dst, latest.dstPort);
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
    input {
        ipv4_checksum_list;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    verify ipv4_checksum;
    update ipv4_checksum;
}

field_list tcp_checksum_list {
    ipv4.srcAddr;
    ipv4.dstAddr;
    8'0;
    ipv4.protocol;
    acl.tcp_len;
    tcp.srcPort;
    tcp.dstPort;
    tcp.seqNo;
    tcp.ackNo;
    tcp.dataOffset;
    tcp.res;
    tcp.flags;
    tcp.window;
    tcp.urgentPtr;
    payload;
}

field_list_calculation tcp_checksum {
    input {
        tcp_checksum_list;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field tcp.checksum {
    update tcp_checksum if (valid(tcp));
}

field_list sample_fields {
    acl.rule;
    acl.in_port;
}

field_list scan_digest {
    ipv4.srcAddr;
    ipv4.dstAddr;
    tcp.dstPort;
    acl.rule;
}

counter acl_hits {
    type : packets_and_bytes;
    direct : acl;
}

meter rule_policer {
    type : bytes;
    instance_count : 1024;
}

register rule_hits {
    width : 32;
    instance_count : 1024;
}

register sample_seq {
    width : 32;
    instance_count : 1;
}

action _drop() {
    drop();
}

action keep() {
    no_op();
}

// A counting rule: the packet goes on as if no rule had matched, but
// without sampling.
action note_rule(rule) {
    modify_field(acl.rule, rule);
    modify_field(acl.in_port, standard_metadata.ingress_port);
    register_read(acl.hits, rule_hits, rule);
    add_to_field(acl.hits, 1);
    register_write(rule_hits, rule, acl.hits);
}

action permit(rule) {
    note_rule(rule);
}

action deny(rule) {
    note_rule(rule);
    drop();
}

action deny_and_report(rule) {
    note_rule(rule);
    generate_digest(1, scan_digest);
    drop();
}

action police(rule) {
    note_rule(rule);
    execute_meter(rule_policer, rule, acl.color);
}

// A port rewrite for a published service; the TCP checksum follows.
action permit_nat(rule, port) {
    note_rule(rule);
    modify_field(tcp.dstPort, port);
}

table acl {
    reads {
        standard_metadata.ingress_port : ternary;
        ipv4.srcAddr : ternary;
        ipv4.dstAddr : ternary;
        ipv4.protocol : ternary;
        acl.l4_src : range;
        acl.l4_dst : range;
        tcp.flags mask 0x17 : ternary;
    }
    actions {
        note_rule;
        permit;
        deny;
        deny_and_report;
        police;
        permit_nat;
    }
    default_action : deny(0);
    size : 4096;
}

action remark_yellow() {
    modify_field(ipv4.diffserv, 0x28, 0xfc);
}

table color_action {
    reads {
        acl.color : exact;
    }
    actions {
        keep;
        remark_yellow;
        _drop;
    }
    default_action : keep;
    size : 4;
}

action watch(log2) {
    modify_field(acl.watched, 1);
    modify_field_rng_uniform(acl.draw, 0, 0xffff);
    modify_field(acl.log2, log2);
    shift_left(acl.sample_mask, 0xffff, acl.log2);
}

table sampling {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        watch;
        keep;
    }
    default_action : keep;
    size : 512;
}

action take_sample(session) {
    clone_ingress_pkt_to_egress(session, sample_fields);
}

table sampler {
    actions {
        take_sample;
    }
    default_action : take_sample(32);
    size : 1;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
    subtract_from_field(ipv4.ttl, 1);
}

table l3_forward {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        forward;
        _drop;
    }
    default_action : _drop;
    size : 8192;
}

action add_sample_header() {
    add_header(sample);
    modify_field(sample.rule, acl.rule);
    modify_field(sample.in_port, acl.in_port);
    register_read(sample.seq, sample_seq, 0);
    add_to_field(sample.seq, 1);
    register_write(sample_seq, 0, sample.seq);
    truncate(128);
}

table sample_encap {
    actions {
        add_sample_header;
    }
    default_action : add_sample_header;
    size : 1;
}

control ingress {
    if (valid(ipv4) and ipv4.ttl > 1) {
        apply(acl) {
            police {
                apply(color_action);
            }
            permit {
                apply(sampling);
            }
            deny, deny_and_report {
            }
        }
        if (acl.watched == 1 and (acl.draw & ~acl.sample_mask) == 0) {
            apply(sampler);
        }
        apply(l3_forward);
    }
}

control egress {
    if (standard_metadata.instance_type == 1) {
        apply(sample_encap);
    }
}
