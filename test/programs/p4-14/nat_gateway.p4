// A source-NAT gateway in P4_14. Inside hosts reach the outside through
// a pool of public addresses: the outbound table picks a translation from
// an action profile that the inbound table shares, so one member serves
// both directions. Flows without a translation go to the CPU port as a
// digest and are sent through a hash-chosen uplink of an ECMP selector.
// Each subscriber is policed by a meter and its bytes are counted (the
// policing decisions and the outbound translations by direct counters); a
// register keeps a per-port sequence number that the translation bumps,
// and a sampled copy of translated packets is cloned from egress.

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

header_type nat_metadata_t {
    fields {
        direction : 1;
        l4_src : 16;
        l4_dst : 16;
        subscriber : 10;
        color : 2;
        uplink_hash : 14;
        sequence : 32;
        sample : 8;
        translated : 1;
        ttl_floor : 8;
        delta : 16 (signed);
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header tcp_t tcp;
header udp_t udp;
metadata nat_metadata_t nat;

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
        0x000006 : parse_tcp;
        0x000011 : parse_udp;
        default : ingress;
    }
}

parser parse_tcp {
    extract(tcp);
    set_metadata(nat.l4_src, latest.srcPort);
    set_metadata(nat.l4_dst, latest.dstPort);
    return ingress;
}

parser parse_udp {
    extract(udp);
    set_metadata(nat.l4_src, latest.srcPort);
    set_metadata(nat.l4_dst, latest.dstPort);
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

field_list tcp_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    8'0;
    ipv4.protocol;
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
        tcp_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field tcp.checksum {
    update tcp_checksum if (valid(tcp));
}

field_list uplink_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    nat.l4_src;
    nat.l4_dst;
}

field_list_calculation uplink_hash {
    input {
        uplink_fields;
    }
    algorithm : crc32;
    output_width : 14;
}

field_list new_flow_digest {
    ipv4.srcAddr;
    ipv4.dstAddr;
    nat.l4_src;
    nat.l4_dst;
    ipv4.protocol;
    standard_metadata.ingress_port;
}

field_list sample_fields {
    nat.subscriber;
    nat.sequence;
}

action_profile nat_pool {
    actions {
        snat;
        dnat;
        nat_miss;
    }
    size : 4096;
}

action_selector uplink_selector {
    selection_key : uplink_hash;
    selection_mode : fair;
}

action_profile uplinks {
    actions {
        set_uplink;
        uplink_down;
    }
    size : 64;
    dynamic_action_selection : uplink_selector;
}

meter subscriber_meter {
    type : bytes;
    instance_count : 1024;
}

meter uplink_meter {
    type : packets;
    direct : uplink;
    result : nat.color;
}

counter subscriber_bytes {
    type : bytes;
    instance_count : 1024;
    min_width : 64;
}

counter police_hits {
    type : packets;
    direct : police;
}

counter outbound_hits {
    type : packets_and_bytes;
    direct : nat_outbound;
}

register port_sequence {
    width : 32;
    instance_count : 512;
}

register pool_usage {
    width : 16;
    instance_count : 4096;
    attributes : saturating;
}

action snat(addr, port, pool) {
    modify_field(ipv4.srcAddr, addr);
    modify_field(tcp.srcPort, port);
    modify_field(udp.srcPort, port);
    modify_field(nat.translated, 1);
    register_read(nat.sequence, port_sequence, standard_metadata.ingress_port);
    add_to_field(nat.sequence, 1);
    register_write(port_sequence, standard_metadata.ingress_port, nat.sequence);
    register_write(pool_usage, pool, nat.sequence);
}

action dnat(addr, port) {
    modify_field(ipv4.dstAddr, addr);
    modify_field(tcp.dstPort, port);
    modify_field(udp.dstPort, port);
    modify_field(nat.translated, 1);
}

action nat_miss() {
    generate_digest(1, new_flow_digest);
    modify_field(udp.checksum, 0);
}

action set_subscriber(id) {
    modify_field(nat.subscriber, id);
    modify_field(nat.direction, 0);
    execute_meter(subscriber_meter, id, nat.color);
    count(subscriber_bytes, id);
    modify_field_rng_uniform(nat.sample, 0, 255);
}

action set_outside() {
    modify_field(nat.direction, 1);
}

action compute_uplink_hash() {
    modify_field_with_hash_based_offset(nat.uplink_hash, 0, uplink_hash, 16384);
}

action set_uplink(port, smac, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.srcAddr, smac);
    modify_field(ethernet.dstAddr, dmac);
    max(nat.ttl_floor, ipv4.ttl, 2);
    subtract(ipv4.ttl, nat.ttl_floor, 1);
}

action uplink_down() {
    drop();
}

action police_drop() {
    drop();
}

action remark(dscp) {
    bit_or(ipv4.diffserv, ipv4.diffserv & 0x03, dscp << 2);
}

action mirror_translated(session) {
    clone_egress_pkt_to_egress(session, sample_fields);
}

action tos_cleanup() {
    bit_andca(ipv4.diffserv, 0x03, ipv4.diffserv);
    bit_xor(nat.delta, nat.delta, 0x7f);
    shift_right(nat.delta, nat.delta, 1);
}

table subscriber {
    reads {
        standard_metadata.ingress_port : exact;
        ipv4.srcAddr : lpm;
    }
    actions {
        set_subscriber;
        set_outside;
    }
    default_action : set_outside;
    size : 1024;
}

table police {
    reads {
        nat.subscriber : exact;
        nat.color : exact;
    }
    actions {
        police_drop;
        remark;
    }
    size : 3072;
}

table nat_outbound {
    reads {
        ipv4.srcAddr : exact;
        ipv4.protocol : exact;
        nat.l4_src : exact;
    }
    action_profile : nat_pool;
    size : 65536;
}

table nat_inbound {
    reads {
        ipv4.dstAddr : exact;
        ipv4.protocol : exact;
        nat.l4_dst : exact;
    }
    action_profile : nat_pool;
    size : 65536;
}

table uplink_hash_compute {
    actions {
        compute_uplink_hash;
    }
    default_action : compute_uplink_hash;
    size : 1;
}

table uplink {
    reads {
        ipv4.dstAddr : lpm;
    }
    action_profile : uplinks;
    size : 1024;
}

action count_unsolicited() {
    count(subscriber_bytes, 1023);
    drop();
}

action no_op_unsolicited() {
    no_op();
}

table unsolicited {
    reads {
        ipv4.protocol : exact;
        nat.l4_dst : range;
    }
    actions {
        count_unsolicited;
        no_op_unsolicited;
    }
    size : 64;
}

table sample {
    reads {
        nat.translated : exact;
        nat.sample : range;
    }
    actions {
        mirror_translated;
        tos_cleanup;
    }
    size : 8;
}

control translate {
    if (nat.direction == 0) {
        apply(nat_outbound);
    } else {
        apply(nat_inbound) {
            miss {
                apply(unsolicited);
            }
        }
    }
}

control ingress {
    if (valid(ipv4) and ipv4.ttl > 1) {
        apply(subscriber) {
            set_subscriber {
                if (nat.color != 0) {
                    apply(police);
                }
            }
        }
        if (valid(tcp) or valid(udp)) {
            translate();
        }
        apply(uplink_hash_compute);
        apply(uplink);
    }
}

control egress {
    if (nat.translated == 1) {
        apply(sample);
    }
}
