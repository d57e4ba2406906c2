// Market-data feed replicator, in P4_14. Feed packets (UDP to one of the
// feed ports the control plane lists) carry a feed header and up to four
// messages; ingress checks the feed's sequence number against the last one
// seen, reports gaps, and hands the packet to a multicast group chosen by
// feed and channel. Each replica is shaped in egress by its replica id:
// a VLAN tag is added or removed, subscribers on a thin link get only the
// first message, and the copy is never sent back where it came from.
// Ingress copies of gap packets go to a capture port, cut to their
// headers.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type vlan_t {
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

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type feed_t {
    fields {
        feed_id : 16;
        channel : 8;
        msg_count : 8;
        sequence : 32;
    }
}

header_type message_t {
    fields {
        msg_type : 8;
        more : 1;
        flags : 7;
        length_ : 16;
        instrument : 32;
    }
}

header_type feed_metadata_t {
    fields {
        messages : 8;
        udp_payload : 16;
        expected : 32;
        gap : 32;
        ingress_vid : 12;
        admin : 1;
        thin : 1;
        group_packets : 16;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header vlan_t vlan;
header ipv4_t ipv4;
header udp_t udp;
header feed_t feed;
header message_t msg[4];
metadata feed_metadata_t fm;
metadata intrinsic_metadata_t intrinsic_metadata;

@pragma parser_value_set_size 16
parser_value_set feed_ports;

parser start {
    return select(current(96, 16)) {
        0x8100 : parse_vlan_ethernet;
        default : parse_ethernet;
    }
}

parser parse_vlan_ethernet {
    extract(ethernet);
    extract(vlan);
    set_metadata(fm.ingress_vid, latest.vid);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00011 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    set_metadata(fm.udp_payload, latest.length_ - 8);
    return select(latest.dstPort) {
        feed_ports : parse_feed;
        default : ingress;
    }
}

parser parse_feed {
    extract(feed);
    return select(latest.msg_count) {
        0 : ingress;
        default : parse_message;
    }
}

parser parse_message {
    extract(msg[next]);
    set_metadata(fm.messages, fm.messages + 1);
    return select(msg[last].more) {
        1 : parse_message;
        default : ingress;
    }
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
    update ipv4_checksum;
}

field_list gap_report {
    feed.feed_id;
    feed.channel;
    fm.expected;
    feed.sequence;
}

field_list capture_state {
    fm.gap;
    fm.ingress_vid;
}

register feed_sequence {
    width : 32;
    instance_count : 1024;
}

register group_packets {
    width : 16;
    instance_count : 256;
}

counter group_replicas {
    type : packets;
    instance_count : 256;
}

counter feed_bytes {
    type : bytes;
    direct : feed_groups;
}

action skip() {
    no_op();
}

action discard() {
    drop();
}

action check_sequence(slot) {
    register_read(fm.expected, feed_sequence, slot);
    subtract(fm.gap, feed.sequence, fm.expected);
    add(fm.expected, feed.sequence, fm.messages);
    register_write(feed_sequence, slot, fm.expected);
}

action report_gap(session) {
    generate_digest(1, gap_report);
    clone_ingress_pkt_to_egress(session, capture_state);
}

action set_group(group) {
    modify_field(intrinsic_metadata.mcast_grp, group);
    bit_and(ipv4.diffserv, ipv4.diffserv, 0xfc);
}

action to_admin(port) {
    modify_field(fm.admin, 1);
    modify_field(standard_metadata.egress_spec, port);
}

action shape_tagged(vid, smac) {
    add_header(vlan);
    modify_field(vlan.vid, vid);
    modify_field(vlan.etherType, ethernet.etherType);
    modify_field(ethernet.etherType, 0x8100);
    modify_field(ethernet.srcAddr, smac);
}

action shape_untagged(smac) {
    modify_field(ethernet.etherType, vlan.etherType);
    remove_header(vlan);
    modify_field(ethernet.srcAddr, smac);
}

action shape_thin(smac) {
    modify_field(fm.thin, 1);
    modify_field(ethernet.srcAddr, smac);
    modify_field(feed.msg_count, 1);
    modify_field(msg[0].more, 0);
    remove_header(msg[1]);
    remove_header(msg[2]);
    remove_header(msg[3]);
    subtract(udp.length_, udp.length_, fm.udp_payload);
    add_to_field(udp.length_, 16);
    add(ipv4.totalLen, udp.length_, 20);
    modify_field(udp.checksum, 0);
}

action count_replica() {
    count(group_replicas, intrinsic_metadata.mcast_grp);
    register_read(fm.group_packets, group_packets, intrinsic_metadata.mcast_grp);
    add_to_field(fm.group_packets, 1);
    register_write(group_packets, intrinsic_metadata.mcast_grp, fm.group_packets);
}

action trim_capture(len) {
    truncate(len);
    bit_xor(ipv4.identification, ipv4.identification, fm.gap);
}

table sequence_check {
    reads {
        feed.feed_id : exact;
        feed.channel : exact;
    }
    actions {
        check_sequence;
        skip;
    }
    size : 1024;
}

table gap_action {
    reads {
        fm.gap : ternary;
    }
    actions {
        report_gap;
        skip;
    }
    size : 4;
}

table feed_groups {
    reads {
        feed.feed_id : exact;
        feed.channel : ternary;
        fm.ingress_vid : ternary;
    }
    actions {
        set_group;
        discard;
    }
    size : 2048;
}

table admin_traffic {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        to_admin;
        discard;
    }
    size : 64;
}

table replica_shape {
    reads {
        intrinsic_metadata.egress_rid : exact;
        standard_metadata.egress_port : exact;
        vlan : valid;
    }
    actions {
        shape_tagged;
        shape_untagged;
        shape_thin;
        discard;
    }
    size : 4096;
}

table replica_prune {
    reads {
        intrinsic_metadata.egress_rid : exact;
        fm.ingress_vid : exact;
    }
    actions {
        discard;
        skip;
    }
    size : 1024;
}

table replica_stats {
    actions {
        count_replica;
    }
    default_action : count_replica();
    size : 1;
}

table capture_trim {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        trim_capture;
        discard;
    }
    size : 16;
}

control ingress {
    if (valid(feed) and fm.messages == feed.msg_count) {
        apply(sequence_check) {
            check_sequence {
                if (fm.gap != 0) {
                    apply(gap_action);
                }
            }
        }
        apply(feed_groups) {
            hit {
                if (intrinsic_metadata.mcast_grp == 0) {
                    apply(admin_traffic);
                }
            }
            miss {
                apply(admin_traffic);
            }
        }
    } else if (valid(ipv4) and ipv4.ttl > 1) {
        apply(admin_traffic);
    }
}

control egress {
    if (standard_metadata.instance_type == 1) {
        apply(capture_trim);
    } else if (intrinsic_metadata.egress_rid != 0) {
        apply(replica_prune) {
            skip {
                apply(replica_shape) {
                    shape_thin {
                        apply(replica_stats);
                    }
                    default {
                        if (fm.admin == 0) {
                            apply(replica_stats);
                        }
                    }
                }
            }
        }
    }
}
