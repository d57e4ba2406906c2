// CoDel active queue management in the egress pipeline of a P4_14 switch.
// The sojourn time of a packet is the time it spent in the queue (the
// dequeue time delta, in microseconds); the time now is its enqueue time
// plus that delta. Per egress port, registers hold when the sojourn first
// went above the port's target (plus one interval), whether the port is in
// the dropping state, when the next packet is to be signalled and how many
// have been signalled in a row. While dropping, the spacing of the signals
// comes from a range table on the count, where the controller keeps the
// port's interval divided by the square root of each band of counts
// (without an entry, an eighth of the usual 100 ms interval). A
// signalled packet that is ECN-capable is marked CE, any other one is
// dropped. Ingress forwards by an exact table on the destination MAC.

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

header_type queueing_metadata_t {
    fields {
        enq_timestamp : 48;
        enq_qdepth : 19;
        deq_timedelta : 32;
        deq_qdepth : 19;
    }
}

header_type codel_metadata_t {
    fields {
        now : 48;
        target : 32;
        interval : 32;
        first_above : 48;
        dropping : 1;
        drop_next : 48;
        count : 16;
        spacing : 32;
        signal : 1;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
metadata queueing_metadata_t queueing_metadata;
metadata codel_metadata_t codel;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return ingress;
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
    update ipv4_checksum;
}

register first_above_time {
    width : 48;
    instance_count : 64;
}

register dropping_state {
    width : 1;
    instance_count : 64;
}

register drop_next_time {
    width : 48;
    instance_count : 64;
}

register signal_count {
    width : 16;
    instance_count : 64;
}

counter codel_marks {
    type : packets;
    instance_count : 64;
}

counter codel_drops {
    type : packets;
    instance_count : 64;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood_drop() {
    drop();
}

table mac_forward {
    reads {
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        flood_drop;
    }
    default_action : flood_drop();
    size : 4096;
}

action no_aqm() {
    no_op();
}

action load_state(target, interval) {
    modify_field(codel.target, target);
    modify_field(codel.interval, interval);
    add(codel.now, queueing_metadata.enq_timestamp, queueing_metadata.deq_timedelta);
    register_read(codel.first_above, first_above_time, standard_metadata.egress_port);
    register_read(codel.dropping, dropping_state, standard_metadata.egress_port);
    register_read(codel.drop_next, drop_next_time, standard_metadata.egress_port);
    register_read(codel.count, signal_count, standard_metadata.egress_port);
}

table codel_ports {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        load_state;
        no_aqm;
    }
    default_action : no_aqm();
    size : 64;
}

// Below the target: the queue is fine again.
action leave_congestion() {
    register_write(first_above_time, standard_metadata.egress_port, 0);
    register_write(dropping_state, standard_metadata.egress_port, 0);
}

table codel_below {
    actions {
        leave_congestion;
    }
    default_action : leave_congestion();
    size : 1;
}

action start_above() {
    add(codel.first_above, codel.now, codel.interval);
    register_write(first_above_time, standard_metadata.egress_port, codel.first_above);
}

table codel_first_above {
    actions {
        start_above;
    }
    default_action : start_above();
    size : 1;
}

action enter_dropping() {
    register_write(dropping_state, standard_metadata.egress_port, 1);
    register_write(signal_count, standard_metadata.egress_port, 1);
    add(codel.drop_next, codel.now, codel.interval);
    register_write(drop_next_time, standard_metadata.egress_port, codel.drop_next);
    modify_field(codel.signal, 1);
}

table codel_enter {
    actions {
        enter_dropping;
    }
    default_action : enter_dropping();
    size : 1;
}

action set_spacing(spacing) {
    add_to_field(codel.count, 1);
    register_write(signal_count, standard_metadata.egress_port, codel.count);
    modify_field(codel.spacing, spacing);
    add_to_field(codel.drop_next, codel.spacing);
    register_write(drop_next_time, standard_metadata.egress_port, codel.drop_next);
    modify_field(codel.signal, 1);
}

table codel_control_law {
    reads {
        codel.count : range;
    }
    actions {
        set_spacing;
    }
    default_action : set_spacing(12500);
    size : 8;
}

action mark_ce() {
    modify_field(ipv4.ecn, 3);
    count(codel_marks, standard_metadata.egress_port);
}

action codel_drop() {
    count(codel_drops, standard_metadata.egress_port);
    drop();
}

table codel_mark {
    actions {
        mark_ce;
    }
    default_action : mark_ce();
    size : 1;
}

table codel_drop_table {
    actions {
        codel_drop;
    }
    default_action : codel_drop();
    size : 1;
}

control ingress {
    apply(mac_forward);
}

control egress {
    apply(codel_ports) {
        load_state {
            if (queueing_metadata.deq_timedelta < codel.target) {
                apply(codel_below);
            } else {
                if (codel.first_above == 0) {
                    apply(codel_first_above);
                } else {
                    if (codel.now >= codel.first_above) {
                        if (codel.dropping == 0) {
                            apply(codel_enter);
                        } else {
                            if (codel.now >= codel.drop_next) {
                                apply(codel_control_law);
                            }
                        }
                    }
                }
            }
            if (codel.signal == 1 and valid(ipv4)) {
                if (ipv4.ecn == 0) {
                    apply(codel_drop_table);
                } else {
                    apply(codel_mark);
                }
            }
        }
    }
}
