// An in-band telemetry transit hop in P4_14. Probe packets carry, over
// UDP, a telemetry header with the remaining hop budget, followed by a
// stack of per-hop records (the newest first), whose last record has its
// bottom-of-stack bit set. A transit switch pushes its own record in
// egress: switch id, ports, hop latency and queue depth, from the queueing
// metadata. When the budget is spent the switch sets the exceeded flag and
// adds nothing. The IPv4 total length and the UDP length grow by each
// record; the UDP checksum is zeroed. At the sink (the last hop, known by
// the egress port that routing picks) the packet is cloned in ingress to
// the collector, with its telemetry, and the original has the records
// popped and the telemetry header stripped in egress, which gives the UDP
// destination port back. Routing uses an ECMP group picked by a hash of
// the flow.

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

header_type telemetry_t {
    fields {
        version : 4;
        exceeded : 1;
        reserved : 3;
        hop_budget : 8;
        hop_count : 8;
        reserved2 : 8;
        orig_dport : 16;
    }
}

header_type hop_record_t {
    fields {
        bos : 1;
        switch_id : 31;
        ingress_port : 16;
        egress_port : 16;
        hop_latency : 32;
        qdepth : 24;
        reserved : 8;
    }
}

header_type queueing_metadata_t {
    fields {
        enq_timestamp : 32;
        enq_qdepth : 19;
        deq_timedelta : 32;
        deq_qdepth : 19;
    }
}

header_type int_metadata_t {
    fields {
        switch_id : 31;
        is_sink : 1;
        ecmp_offset : 8;
        ecmp_base : 8;
        ecmp_count : 8;
        grown : 16;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header telemetry_t telemetry;
header hop_record_t hops[6];
metadata queueing_metadata_t queueing_metadata;
metadata int_metadata_t int_md;

@pragma parser_value_set_size 2
parser_value_set telemetry_ports;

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
        0x000511 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        telemetry_ports : parse_telemetry;
        default : ingress;
    }
}

parser parse_telemetry {
    extract(telemetry);
    return select(latest.hop_count) {
        0 : ingress;
        default : parse_hop;
    }
}

parser parse_hop {
    extract(hops[next]);
    return select(latest.bos) {
        1 : ingress;
        default : parse_hop;
    }
}

field_list flow {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    udp.srcPort;
    udp.dstPort;
}

field_list_calculation flow_hash {
    input {
        flow;
    }
    algorithm : crc16;
    output_width : 16;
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

field_list sink_report {
    int_md.is_sink;
    standard_metadata.egress_spec;
}

action pass() {
    no_op();
}

action _drop() {
    drop();
}

action set_ecmp(base, count) {
    modify_field(int_md.ecmp_base, base);
    modify_field(int_md.ecmp_count, count);
    modify_field_with_hash_based_offset(int_md.ecmp_offset, base, flow_hash, count);
}

table ipv4_lpm {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        set_ecmp;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

action set_nhop(port, dmac, smac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
    add_to_field(ipv4.ttl, -1);
}

table ecmp_members {
    reads {
        int_md.ecmp_offset : exact;
    }
    actions {
        set_nhop;
        _drop;
    }
    default_action : _drop();
    size : 256;
}

action report(session) {
    modify_field(int_md.is_sink, 1);
    clone_ingress_pkt_to_egress(session, sink_report);
}

table sink_ports {
    reads {
        standard_metadata.egress_spec : exact;
    }
    actions {
        report;
        pass;
    }
    default_action : pass();
    size : 64;
}

control ingress {
    if (valid(ipv4) and ipv4.ttl > 1) {
        apply(ipv4_lpm) {
            set_ecmp {
                apply(ecmp_members);
            }
        }
        if (valid(telemetry)) {
            apply(sink_ports);
        }
    }
}

action set_switch(switch_id) {
    modify_field(int_md.switch_id, switch_id);
}

table switch_config {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        set_switch;
    }
    default_action : set_switch(0);
    size : 256;
}

action push_record() {
    push(hops, 1);
    modify_field(hops[0].bos, 0);
    modify_field(hops[0].switch_id, int_md.switch_id);
    modify_field(hops[0].ingress_port, standard_metadata.ingress_port);
    modify_field(hops[0].egress_port, standard_metadata.egress_port);
    modify_field(hops[0].hop_latency, queueing_metadata.deq_timedelta);
    modify_field(hops[0].qdepth, queueing_metadata.enq_qdepth);
    modify_field(hops[0].reserved, 0);
    add_to_field(telemetry.hop_count, 1);
    subtract_from_field(telemetry.hop_budget, 1);
    add_to_field(ipv4.totalLen, 16);
    add_to_field(udp.length_, 16);
    modify_field(udp.checksum, 0);
}

// The first record of a packet is also the bottom of the stack.
action push_first_record() {
    push_record();
    modify_field(hops[0].bos, 1);
}

action mark_exceeded() {
    modify_field(telemetry.exceeded, 1);
}

table transit {
    reads {
        telemetry.hop_count : ternary;
        telemetry.hop_budget : ternary;
    }
    actions {
        push_record;
        push_first_record;
        mark_exceeded;
    }
    default_action : push_record();
    size : 4;
}

// The telemetry header takes 6 bytes and each record 16.
action strip_telemetry() {
    shift_left(int_md.grown, telemetry.hop_count, 4);
    add_to_field(int_md.grown, 6);
    subtract_from_field(ipv4.totalLen, int_md.grown);
    subtract_from_field(udp.length_, int_md.grown);
    modify_field(udp.dstPort, telemetry.orig_dport);
    modify_field(udp.checksum, 0);
    pop(hops, 6);
    remove_header(telemetry);
}

table sink_strip {
    actions {
        strip_telemetry;
    }
    default_action : strip_telemetry();
    size : 1;
}

control egress {
    if (valid(telemetry) and standard_metadata.instance_type == 0) {
        if (int_md.is_sink == 1) {
            apply(sink_strip);
        } else {
            apply(switch_config);
            apply(transit);
        }
    }
}
