// Payload trimming for a receiver-driven datacenter transport (in the
// manner of NDP), in the egress pipeline of a P4_14 switch. Packets of the
// transport (UDP to its port range) that found their queue deeper than the
// port's threshold when they were queued are not dropped: their payload is
// cut off, so that only the headers go on, at a DSCP that the next hops
// serve first, and the receiver learns of the loss at once and asks for
// the data again. A trimmed packet carries a flag in the transport's
// header, and its IPv4 and UDP lengths are set to what is left (the IPv4
// checksum follows). Trimmed packets are counted per port; other traffic
// over the threshold is dropped, as a shallow buffer would. Ingress routes
// by longest prefix.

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

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type ndp_t {
    fields {
        flags : 7;
        trimmed : 1;
        pathId : 8;
        msgId : 16;
        seq : 32;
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

header_type trim_metadata_t {
    fields {
        threshold : 19;
        is_ndp : 1;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header ndp_t ndp;
metadata queueing_metadata_t queueing_metadata;
metadata trim_metadata_t trim;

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
        0x1f40 mask 0xfff0 : parse_ndp;
        default : ingress;
    }
}

parser parse_ndp {
    extract(ndp);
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
    verify ipv4_checksum;
    update ipv4_checksum;
}

counter trimmed_packets {
    type : packets;
    instance_count : 512;
}

counter tail_drops {
    type : packets;
    instance_count : 512;
}

action set_nhop(port, dmac, smac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
    subtract_from_field(ipv4.ttl, 1);
}

action no_route() {
    drop();
}

table ipv4_routes {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        set_nhop;
        no_route;
    }
    default_action : no_route();
    size : 16384;
}

action set_threshold(threshold) {
    modify_field(trim.threshold, threshold);
}

action no_threshold() {
    modify_field(trim.threshold, 0x7ffff);
}

table port_thresholds {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        set_threshold;
        no_threshold;
    }
    default_action : no_threshold();
    size : 512;
}

// Ethernet, IPv4 (no options), UDP and the transport's header: 14 + 20 +
// 8 + 8 bytes.
action trim_payload(dscp) {
    modify_field(ndp.trimmed, 1);
    modify_field(ipv4.dscp, dscp);
    modify_field(ipv4.totalLen, 36);
    modify_field(udp.length_, 16);
    modify_field(udp.checksum, 0);
    truncate(50);
    count(trimmed_packets, standard_metadata.egress_port);
}

table trim {
    actions {
        trim_payload;
    }
    default_action : trim_payload(46);
    size : 1;
}

action tail_drop() {
    count(tail_drops, standard_metadata.egress_port);
    drop();
}

table congestion_drop {
    actions {
        tail_drop;
    }
    default_action : tail_drop();
    size : 1;
}

control ingress {
    if (valid(ipv4)) {
        apply(ipv4_routes);
    }
}

control egress {
    apply(port_thresholds);
    if (queueing_metadata.enq_qdepth > trim.threshold) {
        if (valid(ndp) and ndp.trimmed == 0) {
            apply(trim);
        } else {
            apply(congestion_drop);
        }
    }
}
