// A heavy-hitter guard in P4_14. Every IPv4 flow is counted in a
// count-min sketch of three register rows, each indexed by its own hash of
// the five-tuple. When the smallest of the three counts passes the
// threshold of the flow's traffic class, the flow is heavy: its first
// heavy packet is reported to the control plane, a copy goes to the
// analyser, and the packet is resubmitted so that the second pass applies
// the mitigation policy (rate-limit with a meter, remark or drop) that the
// control plane may have installed for it. A Bloom filter of two register
// rows keeps the flows already reported. A direct counter counts the hits
// of the policy table, and an indirect counter counts heavy packets per
// ingress port.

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
        dscp : 6;
        ecn : 2;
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

header_type l4_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type hh_metadata_t {
    fields {
        idx0 : 12;
        idx1 : 12;
        idx2 : 12;
        cnt0 : 32;
        cnt1 : 32;
        cnt2 : 32;
        estimate : 32;
        threshold : 32;
        bloom0 : 16;
        bloom1 : 16;
        seen0 : 1;
        seen1 : 1;
        heavy : 1;
        second_pass : 1;
        color : 2;
        tclass : 4;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header l4_t l4;
metadata hh_metadata_t hh;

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
        0x000506 : parse_l4;
        0x000511 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

field_list five_tuple {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    l4.srcPort;
    l4.dstPort;
}

field_list_calculation row0_hash {
    input {
        five_tuple;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation row1_hash {
    input {
        five_tuple;
    }
    algorithm : crc32;
    output_width : 32;
}

field_list_calculation row2_hash {
    input {
        five_tuple;
    }
    algorithm : csum16;
    output_width : 16;
}

field_list_calculation bloom_hash0 {
    input {
        five_tuple;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation bloom_hash1 {
    input {
        five_tuple;
    }
    algorithm : xor16;
    output_width : 16;
}

field_list ipv4_fields {
    ipv4.version;
    ipv4.ihl;
    ipv4.dscp;
    ipv4.ecn;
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
    verify ipv4_checksum if (ipv4.ihl == 5);
    update ipv4_checksum if (valid(ipv4));
}

register cm_row0 {
    width : 32;
    instance_count : 4096;
}

register cm_row1 {
    width : 32;
    instance_count : 4096;
}

register cm_row2 {
    width : 32;
    instance_count : 4096;
}

register reported0 {
    width : 1;
    instance_count : 65536;
}

register reported1 {
    width : 1;
    instance_count : 65536;
}

counter heavy_per_port {
    type : packets_and_bytes;
    instance_count : 512;
}

meter heavy_meter {
    type : bytes;
    instance_count : 1024;
}

field_list heavy_report {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    l4.srcPort;
    l4.dstPort;
    hh.estimate;
}

field_list resubmit_state {
    hh.second_pass;
    hh.estimate;
    hh.tclass;
}

action pass() {
    no_op();
}

action set_threshold(tclass, threshold) {
    modify_field(hh.tclass, tclass);
    modify_field(hh.threshold, threshold);
}

table traffic_class {
    reads {
        ipv4.dscp : ternary;
        ipv4.protocol : ternary;
        l4.dstPort : range;
    }
    actions {
        set_threshold;
    }
    default_action : set_threshold(0, 100000);
    size : 64;
}

action update_sketch() {
    modify_field_with_hash_based_offset(hh.idx0, 0, row0_hash, 4096);
    modify_field_with_hash_based_offset(hh.idx1, 0, row1_hash, 4096);
    modify_field_with_hash_based_offset(hh.idx2, 0, row2_hash, 4096);
    register_read(hh.cnt0, cm_row0, hh.idx0);
    register_read(hh.cnt1, cm_row1, hh.idx1);
    register_read(hh.cnt2, cm_row2, hh.idx2);
    add_to_field(hh.cnt0, 1);
    add_to_field(hh.cnt1, 1);
    add_to_field(hh.cnt2, 1);
    register_write(cm_row0, hh.idx0, hh.cnt0);
    register_write(cm_row1, hh.idx1, hh.cnt1);
    register_write(cm_row2, hh.idx2, hh.cnt2);
    modify_field(hh.estimate, hh.cnt0);
}

table sketch {
    actions {
        update_sketch;
    }
    default_action : update_sketch();
    size : 1;
}

action take_cnt1() {
    modify_field(hh.estimate, hh.cnt1);
}

table min1 {
    actions {
        take_cnt1;
    }
    default_action : take_cnt1();
    size : 1;
}

action take_cnt2() {
    modify_field(hh.estimate, hh.cnt2);
}

table min2 {
    actions {
        take_cnt2;
    }
    default_action : take_cnt2();
    size : 1;
}

action check_reported() {
    modify_field(hh.heavy, 1);
    count(heavy_per_port, standard_metadata.ingress_port);
    modify_field_with_hash_based_offset(hh.bloom0, 0, bloom_hash0, 65536);
    modify_field_with_hash_based_offset(hh.bloom1, 0, bloom_hash1, 65536);
    register_read(hh.seen0, reported0, hh.bloom0);
    register_read(hh.seen1, reported1, hh.bloom1);
}

table heavy_check {
    actions {
        check_reported;
    }
    default_action : check_reported();
    size : 1;
}

action report_and_resubmit(session) {
    register_write(reported0, hh.bloom0, 1);
    register_write(reported1, hh.bloom1, 1);
    generate_digest(0x2, heavy_report);
    clone_ingress_pkt_to_egress(session);
    modify_field(hh.second_pass, 1);
    resubmit(resubmit_state);
}

table first_report {
    actions {
        report_and_resubmit;
    }
    default_action : report_and_resubmit(7);
    size : 1;
}

action rate_limit(meter_index) {
    execute_meter(heavy_meter, meter_index, hh.color);
}

action remark(dscp) {
    modify_field(ipv4.dscp, dscp);
}

action block() {
    drop();
}

counter policy_hits {
    type : packets;
    direct : mitigation;
}

table mitigation {
    reads {
        ipv4.srcAddr : ternary;
        ipv4.dstAddr : ternary;
        hh.tclass : exact;
    }
    actions {
        rate_limit;
        remark;
        block;
        pass;
    }
    default_action : pass();
    size : 2048;
}

action red_drop() {
    drop();
}

table police {
    reads {
        hh.color : exact;
    }
    actions {
        red_drop;
        pass;
    }
    size : 4;
}

action forward(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    subtract_from_field(ipv4.ttl, 1);
}

action _drop() {
    drop();
}

table ipv4_fib {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        forward;
        _drop;
    }
    default_action : _drop();
    size : 8192;
}

control ingress {
    if (valid(ipv4)) {
        if (hh.second_pass == 0) {
            apply(traffic_class);
            apply(sketch);
            if (hh.cnt1 < hh.estimate) {
                apply(min1);
            }
            if (hh.cnt2 < hh.estimate) {
                apply(min2);
            }
            if (hh.estimate > hh.threshold) {
                apply(heavy_check);
                if (hh.seen0 == 0 or hh.seen1 == 0) {
                    apply(first_report);
                }
            }
        }
        if (hh.heavy == 1 or hh.second_pass == 1) {
            apply(mitigation) {
                rate_limit {
                    apply(police);
                }
            }
        }
        apply(ipv4_fib);
    }
}

action truncate_copy(length) {
    truncate(length);
}

table mirror_trim {
    reads {
        standard_metadata.instance_type : exact;
    }
    actions {
        truncate_copy;
        pass;
    }
    size : 4;
}

control egress {
    apply(mirror_trim);
}
