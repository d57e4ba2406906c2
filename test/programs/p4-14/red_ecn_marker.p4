// Random early detection with ECN marking, in the egress pipeline of a
// P4_14 switch. Egress keeps, per egress port, a moving average of the
// queue depth the packet saw when it was dequeued, in a register: the new
// average is 7/8 of the old one plus 1/8 of the sample, computed with
// shifts. Below the port's minimum threshold a packet passes; above the
// maximum it is marked (or dropped when not ECN-capable); in between a
// random number decides, against a mark probability that grows with the
// average and that the control plane sets per threshold band in a range
// table. Marking sets both ECN bits with a bit-or. A port may run in
// DCTCP mode, where the instantaneous depth is compared to a single step
// threshold instead. Counters count marks and drops per port. Ingress
// routes by a longest-prefix FIB; a malformed IPv4 header (a version other
// than 4, or an IHL below 5) is refused by the parser with an exception
// that drops the packet.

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

header_type aqm_metadata_t {
    fields {
        avg : 19;
        old_avg : 19;
        sample : 19;
        min_th : 19;
        max_th : 19;
        probability : 8;
        draw : 8;
        dctcp : 1;
        band : 2;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
metadata queueing_metadata_t queueing_metadata;
metadata aqm_metadata_t aqm;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.version, latest.ihl) {
        0x40 mask 0xfc : bad_ipv4;
        0x44 : bad_ipv4;
        0x40 mask 0xf0 : ingress;
        default : bad_ipv4;
    }
}

parser bad_ipv4 {
    parse_error p4_pe_bad_ipv4;
}

parser_exception p4_pe_bad_ipv4 {
    parser_drop;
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
    verify ipv4_checksum;
    update ipv4_checksum;
}

register avg_qdepth {
    width : 19;
    instance_count : 512;
}

counter ecn_marks {
    type : packets;
    instance_count : 512;
}

counter red_drops {
    type : packets;
    instance_count : 512;
}

action _drop() {
    drop();
}

action nop() {
    no_op();
}

action set_nhop(port, dmac, smac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
    subtract_from_field(ipv4.ttl, 1);
}

table ipv4_lpm {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        set_nhop;
        _drop;
    }
    default_action : _drop();
    size : 16384;
}

action set_thresholds(min_th, max_th, dctcp) {
    modify_field(aqm.min_th, min_th);
    modify_field(aqm.max_th, max_th);
    modify_field(aqm.dctcp, dctcp);
    register_read(aqm.old_avg, avg_qdepth, standard_metadata.egress_port);
    shift_right(aqm.avg, aqm.old_avg, 3);
    subtract(aqm.avg, aqm.old_avg, aqm.avg);
    shift_right(aqm.sample, queueing_metadata.deq_qdepth, 3);
    add_to_field(aqm.avg, aqm.sample);
    register_write(avg_qdepth, standard_metadata.egress_port, aqm.avg);
}

table port_aqm {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        set_thresholds;
        nop;
    }
    default_action : nop();
    size : 512;
}

action set_probability(probability) {
    modify_field(aqm.probability, probability);
    modify_field_rng_uniform(aqm.draw, 0, 255);
}

table mark_probability {
    reads {
        standard_metadata.egress_port : exact;
        aqm.avg : range;
    }
    actions {
        set_probability;
        nop;
    }
    default_action : nop();
    size : 2048;
}

action mark_ce() {
    bit_or(ipv4.ecn, ipv4.ecn, 3);
    count(ecn_marks, standard_metadata.egress_port);
}

action early_drop() {
    count(red_drops, standard_metadata.egress_port);
    drop();
}

table congestion {
    reads {
        ipv4.ecn : ternary;
    }
    actions {
        mark_ce;
        early_drop;
    }
    default_action : early_drop();
    size : 4;
}

control ingress {
    if (valid(ipv4) and ipv4.ttl > 1) {
        apply(ipv4_lpm);
    }
}

control egress {
    if (valid(ipv4)) {
        apply(port_aqm) {
            set_thresholds {
                if (aqm.dctcp == 1) {
                    if (queueing_metadata.deq_qdepth > aqm.min_th) {
                        apply(congestion);
                    }
                } else {
                    if (aqm.avg > aqm.max_th) {
                        apply(congestion);
                    } else {
                        if (aqm.avg > aqm.min_th) {
                            apply(mark_probability);
                            if (aqm.draw < aqm.probability) {
                                apply(congestion);
                            }
                        }
                    }
                }
            }
        }
    }
}
