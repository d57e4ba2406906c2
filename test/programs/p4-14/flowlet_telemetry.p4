// Flowlet switching with in-band telemetry, in P4_14. A flow's packets
// keep their uplink while they follow each other closely; after a gap the
// flow starts a new flowlet and may move. Per-flow state (the time of the
// last packet and the flowlet id) lives in two registers indexed by a flow
// hash. Telemetry-enabled packets collect one hop record per switch
// in a stack that egress fills from the queueing metadata; a report copy
// goes to the collector, and reports that come back recirculated enter the
// parser at their own state.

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

header_type telemetry_t {
    fields {
        hop_count : 8;
        max_hops : 8;
        nextProto : 16;
    }
}

header_type hop_t {
    fields {
        switch_id : 16;
        qdepth : 19;
        pad : 5;
        latency : 32;
    }
}

header_type flowlet_state_t {
    fields {
        last_seen : 32;
        flowlet_id : 16;
    }
}

header_type flowlet_metadata_t {
    fields {
        index : 13;
        now : 32;
        gap : 32;
        flowlet_id : 16;
        uplink : 4;
        congested : 1;
        report : 1;
        noise : 8;
        scaled : 16;
        age : 16 (signed);
    }
}

header_type queueing_metadata_t {
    fields {
        enq_timestamp : 32;
        enq_qdepth : 19;
        deq_timedelta : 32;
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header l4_ports_t ports;
header telemetry_t telemetry;
header hop_t hops[4];
metadata flowlet_metadata_t fl { uplink : 0; congested : 0; };
metadata flowlet_state_t state;
metadata queueing_metadata_t queueing_metadata;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        0x88b5 : parse_telemetry;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.protocol) {
        6, 17 : parse_ports;
        default : ingress;
    }
}

parser parse_ports {
    extract(ports);
    return ingress;
}

@pragma packet_entry
parser parse_telemetry {
    extract(telemetry);
    set_metadata(fl.report, 1);
    return select(latest.hop_count) {
        0 : ingress;
        default : parse_hop;
    }
}

parser parse_hop {
    extract(hops[next]);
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
}

field_list_calculation ipv4_checksum {
    input {
        ipv4_checksum_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    update ipv4_checksum if (valid(ipv4));
}

field_list flow_key {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    ports.srcPort;
    ports.dstPort;
}

field_list_calculation flow_index {
    input {
        flow_key;
    }
    algorithm : crc32;
    output_width : 13;
}

field_list uplink_key {
    ipv4.srcAddr;
    ipv4.dstAddr;
    fl.flowlet_id;
}

field_list_calculation uplink_hash {
    input {
        uplink_key;
    }
    algorithm : crc16;
    output_width : 4;
}

field_list report_fields {
    fl.report;
    fl.uplink;
}

register flowlet_time {
    width : 32;
    instance_count : 8192;
}

register flowlet_ids {
    width : 16;
    instance_count : 8192;
}

register queue_age {
    width : 16;
    instance_count : 16;
    attributes : signed;
}

counter uplink_packets {
    type : packets;
    static : uplink_select;
    instance_count : 16;
}

meter uplink_meter {
    type : bytes;
    static : uplink_select;
    instance_count : 16;
    result : fl.congested;
}

action lookup_flowlet() {
    modify_field_with_hash_based_offset(fl.index, 0, flow_index, 8192);
    modify_field(fl.now, intrinsic_metadata.ingress_global_timestamp);
    register_read(state.last_seen, flowlet_time, fl.index);
    register_read(fl.flowlet_id, flowlet_ids, fl.index);
    subtract(fl.gap, fl.now, state.last_seen);
    register_write(flowlet_time, fl.index, fl.now);
}

action new_flowlet() {
    add_to_field(fl.flowlet_id, 1);
    register_write(flowlet_ids, fl.index, fl.flowlet_id);
}

action same_flowlet() {
}

action pick_uplink() {
    modify_field_with_hash_based_offset(fl.uplink, 0, uplink_hash, 16);
}

action use_uplink(port, smac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.srcAddr, smac);
    count(uplink_packets, fl.uplink);
    execute_meter(uplink_meter, fl.uplink, fl.congested);
    subtract_from_field(ipv4.ttl, 1);
}

action uplink_unusable() {
    modify_field_conditionally(fl.uplink, fl.congested, 0);
    drop();
}

action start_telemetry(max_hops) {
    add_header(telemetry);
    modify_field(telemetry.hop_count, 0);
    modify_field(telemetry.max_hops, max_hops);
    modify_field(telemetry.nextProto, ethernet.etherType);
    modify_field(ethernet.etherType, 0x88b5);
}

action no_telemetry() {
}

action consume_report() {
    modify_field_from_rng(fl.noise, 8);
    exit();
}

action add_hop(switch_id) {
    push(hops, 1);
    modify_field(hops[0].switch_id, switch_id);
    modify_field(hops[0].qdepth, queueing_metadata.enq_qdepth);
    modify_field(hops[0].pad, 0);
    modify_field(hops[0].latency, queueing_metadata.deq_timedelta);
    add_to_field(telemetry.hop_count, 1);
    funnel_shift_right(fl.scaled, queueing_metadata.deq_timedelta, queueing_metadata.enq_timestamp, 8);
    modify_field_with_shift(fl.age, queueing_metadata.deq_timedelta, 4, 0x7fff);
    register_write(queue_age, fl.uplink, fl.age);
}

action hop_limit_reached() {
    bit_nand(telemetry.max_hops, telemetry.max_hops, 0xfe);
    bit_orcb(fl.noise, fl.noise, 0x0f);
}

action send_report(session) {
    modify_field(fl.report, 1);
    clone_e2e(session, report_fields);
}

table flowlet_lookup {
    actions {
        lookup_flowlet;
    }
    default_action : lookup_flowlet;
    size : 1;
}

table flowlet_age {
    reads {
        fl.gap : range;
    }
    actions {
        new_flowlet;
        same_flowlet;
    }
    default_action : same_flowlet;
    min_size : 2;
    max_size : 16;
}

table uplink_pick {
    actions {
        pick_uplink;
    }
    default_action : pick_uplink;
    size : 1;
}

table uplink_select {
    reads {
        fl.uplink : exact;
    }
    actions {
        use_uplink;
        uplink_unusable;
    }
    default_action : uplink_unusable;
    size : 16;
}

table telemetry_start {
    reads {
        ipv4.dstAddr : ternary;
        ports.dstPort : ternary;
    }
    actions {
        start_telemetry;
        no_telemetry;
    }
    default_action : no_telemetry;
    size : 256;
}

table report_sink {
    actions {
        consume_report;
    }
    const default_action : consume_report;
    size : 1;
}

table hop_record {
    reads {
        telemetry.hop_count : exact;
        telemetry.max_hops : exact;
    }
    actions {
        add_hop;
        hop_limit_reached;
    }
    default_action : add_hop(0x0001);
    size : 64;
}

table report {
    reads {
        fl.congested : exact;
        standard_metadata.egress_port : ternary;
    }
    actions {
        send_report;
        no_telemetry;
    }
    size : 32;
}

control ingress {
    if (fl.report == 1 and not valid(ipv4)) {
        apply(report_sink);
    }
    if (valid(ipv4)) {
        apply(flowlet_lookup);
        apply(flowlet_age) {
            new_flowlet {
                apply(uplink_pick);
            }
        }
        apply(uplink_select);
        if (not valid(telemetry)) {
            apply(telemetry_start);
        }
    }
}

control egress {
    if (valid(telemetry)) {
        apply(hop_record);
        if (telemetry.hop_count > 1 or fl.congested == 1) {
            apply(report);
        }
    }
}
