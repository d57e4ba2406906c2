// Packet-length histograms for traffic analysis, in P4_14. Every IPv4
// packet falls into one of 16 length buckets (the bucket bounds are range
// entries the control plane installs) and counts in the histogram of its
// ingress port; a second histogram, of per-flow slots chosen by a hash of
// the five-tuple, keeps the bytes of each flow so that flows can be told
// apart by size. Every 4096th packet of a port (a register keeps the
// count) sends a truncated copy with the port's histogram state to the
// collector, from egress, so that the copy sees the final length. The
// egress stage also stamps the bucket into the copy's DSCP for the
// collector's own classifier.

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

header_type ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type hist_metadata_t {
    fields {
        bucket : 4;
        cell : 13;
        bucket_count : 32;
        flow_slot : 16;
        flow_bytes : 32;
        sample_count : 12;
        export : 1;
        collector : 10;
        flow_class : 2;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header ports_t ports;
metadata hist_metadata_t hist;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        0x000006, 0x000011, 0x000084 : parse_ports;
        default : ingress;
    }
}

parser parse_ports {
    extract(ports);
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
    update ipv4_checksum if (valid(ipv4));
}

field_list five_tuple {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    ports.srcPort;
    ports.dstPort;
}

field_list_calculation flow_slot_hash {
    input {
        five_tuple;
    }
    algorithm : crc32;
    output_width : 32;
}

register port_histogram {
    width : 32;
    instance_count : 8192;
}

register flow_bytes {
    width : 32;
    instance_count : 65536;
}

register sample_counters {
    width : 12;
    instance_count : 512;
}

counter bucket_totals {
    type : packets_and_bytes;
    instance_count : 16;
}

field_list export_state {
    hist.bucket;
    hist.bucket_count;
    hist.flow_bytes;
    hist.flow_class;
    standard_metadata.ingress_port;
}

action set_bucket(bucket) {
    modify_field(hist.bucket, bucket);
    count(bucket_totals, bucket);
}

table length_buckets {
    reads {
        standard_metadata.packet_length : range;
    }
    actions {
        set_bucket;
    }
    default_action : set_bucket(15);
    size : 16;
}

// The cell of a port's bucket is port * 16 + bucket.
action record() {
    shift_left(hist.cell, standard_metadata.ingress_port, 4);
    bit_or(hist.cell, hist.cell, hist.bucket);
    register_read(hist.bucket_count, port_histogram, hist.cell);
    add_to_field(hist.bucket_count, 1);
    register_write(port_histogram, hist.cell, hist.bucket_count);
    modify_field_with_hash_based_offset(hist.flow_slot, 0, flow_slot_hash, 65536);
    register_read(hist.flow_bytes, flow_bytes, hist.flow_slot);
    add_to_field(hist.flow_bytes, standard_metadata.packet_length);
    register_write(flow_bytes, hist.flow_slot, hist.flow_bytes);
    register_read(hist.sample_count, sample_counters, standard_metadata.ingress_port);
    add_to_field(hist.sample_count, 1);
    register_write(sample_counters, standard_metadata.ingress_port, hist.sample_count);
}

table histogram {
    actions {
        record;
    }
    default_action : record();
    size : 1;
}

action classify(flow_class) {
    modify_field(hist.flow_class, flow_class);
}

table flow_size_class {
    reads {
        hist.flow_bytes : range;
    }
    actions {
        classify;
    }
    default_action : classify(0);
    size : 4;
}

action export_to(collector) {
    modify_field(hist.export, 1);
    modify_field(hist.collector, collector);
}

table sample_export {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        export_to;
    }
    default_action : export_to(1);
    size : 512;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action discard() {
    drop();
}

table forwarding {
    reads {
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        discard;
    }
    default_action : discard();
    size : 4096;
}

control ingress {
    if (valid(ipv4)) {
        apply(length_buckets);
        apply(histogram);
        apply(flow_size_class);
        if (hist.sample_count == 0) {
            apply(sample_export);
        }
    }
    apply(forwarding);
}

action clone_for_export() {
    clone_egress_pkt_to_egress(hist.collector, export_state);
}

table export_clone {
    actions {
        clone_for_export;
    }
    default_action : clone_for_export();
    size : 1;
}

action stamp_copy() {
    modify_field(ipv4.dscp, hist.bucket);
    modify_field(ipv4.ecn, hist.flow_class);
    truncate(96);
}

action no_stamp() {
    no_op();
}

table copy_stamp {
    reads {
        standard_metadata.instance_type : exact;
    }
    actions {
        stamp_copy;
        no_stamp;
    }
    default_action : no_stamp();
    size : 4;
}

control egress {
    if (standard_metadata.instance_type == 0) {
        if (hist.export == 1) {
            apply(export_clone);
        }
    } else {
        if (valid(ipv4)) {
            apply(copy_stamp);
        }
    }
}
