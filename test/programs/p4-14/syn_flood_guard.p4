// A stateful SYN-flood guard in P4_14, in front of a server farm. Every
// TCP SYN towards a protected service bumps a per-service counter cell in a
// register, in time windows of 2^16 microseconds that the register stores
// beside it; a service whose count in the current window passes its limit
// is under attack. Under attack, a SYN is let through only from a source
// that completed a handshake recently (a Bloom filter of two register rows
// that the final ACK of a handshake fills); the others are dropped and a
// truncated copy goes to the scrubber. Dropped SYNs are counted per
// service, and a direct counter counts the hits of the service table.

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

header_type tcp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        seqNo : 32;
        ackNo : 32;
        dataOffset : 4;
        res : 4;
        cwr : 1;
        ece : 1;
        urg : 1;
        ack : 1;
        psh : 1;
        rst : 1;
        syn : 1;
        fin : 1;
        window : 16;
        checksum : 16;
        urgentPtr : 16;
    }
}

header_type guard_metadata_t {
    fields {
        service : 10;
        limit : 24;
        window : 16;
        stored_window : 16;
        syn_count : 24;
        attacked : 1;
        bloom0 : 14;
        bloom1 : 14;
        known0 : 1;
        known1 : 1;
        scrub_session : 10;
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
    }
}

header ethernet_t ethernet;
header vlan_t vlan;
header ipv4_t ipv4;
header tcp_t tcp;
metadata guard_metadata_t guard;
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
    extract(vlan);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x000506 : parse_tcp;
        default : ingress;
    }
}

parser parse_tcp {
    extract(tcp);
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

field_list client_key {
    ipv4.srcAddr;
    guard.service;
}

field_list_calculation client_hash0 {
    input {
        client_key;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation client_hash1 {
    input {
        client_key;
    }
    algorithm : crc32;
    output_width : 32;
}

register syn_counts {
    width : 24;
    instance_count : 1024;
}

register syn_windows {
    width : 16;
    instance_count : 1024;
}

register handshake0 {
    width : 1;
    instance_count : 16384;
}

register handshake1 {
    width : 1;
    instance_count : 16384;
}

counter syn_dropped {
    type : packets_and_bytes;
    instance_count : 1024;
}

action set_service(service, limit, session) {
    modify_field(guard.service, service);
    modify_field(guard.limit, limit);
    modify_field(guard.scrub_session, session);
}

action unprotected() {
    no_op();
}

table services {
    reads {
        ipv4.dstAddr : exact;
        tcp.dstPort : exact;
    }
    actions {
        set_service;
        unprotected;
    }
    default_action : unprotected();
    size : 1024;
}

counter service_hits {
    type : packets;
    direct : services;
}

// The window is the timestamp's bits 16 to 31: a new window restarts the
// count at one.
action count_syn() {
    shift_right(guard.window, intrinsic_metadata.ingress_global_timestamp, 16);
    register_read(guard.stored_window, syn_windows, guard.service);
    register_read(guard.syn_count, syn_counts, guard.service);
    add_to_field(guard.syn_count, 1);
}

table syn_meter {
    actions {
        count_syn;
    }
    default_action : count_syn();
    size : 1;
}

action restart_window() {
    modify_field(guard.syn_count, 1);
    register_write(syn_windows, guard.service, guard.window);
}

table new_window {
    actions {
        restart_window;
    }
    default_action : restart_window();
    size : 1;
}

action store_count() {
    register_write(syn_counts, guard.service, guard.syn_count);
}

table syn_store {
    actions {
        store_count;
    }
    default_action : store_count();
    size : 1;
}

action lookup_client() {
    modify_field(guard.attacked, 1);
    modify_field_with_hash_based_offset(guard.bloom0, 0, client_hash0, 16384);
    modify_field_with_hash_based_offset(guard.bloom1, 0, client_hash1, 16384);
    register_read(guard.known0, handshake0, guard.bloom0);
    register_read(guard.known1, handshake1, guard.bloom1);
}

table client_check {
    actions {
        lookup_client;
    }
    default_action : lookup_client();
    size : 1;
}

field_list scrub_copy {
    guard.service;
    guard.syn_count;
}

action drop_syn() {
    count(syn_dropped, guard.service);
    clone_ingress_pkt_to_egress(guard.scrub_session, scrub_copy);
    drop();
}

table syn_drop {
    actions {
        drop_syn;
    }
    default_action : drop_syn();
    size : 1;
}

action learn_client() {
    modify_field_with_hash_based_offset(guard.bloom0, 0, client_hash0, 16384);
    modify_field_with_hash_based_offset(guard.bloom1, 0, client_hash1, 16384);
    register_write(handshake0, guard.bloom0, 1);
    register_write(handshake1, guard.bloom1, 1);
}

table handshake_done {
    actions {
        learn_client;
    }
    default_action : learn_client();
    size : 1;
}

action forward(port, smac, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.srcAddr, smac);
    modify_field(ethernet.dstAddr, dmac);
    subtract_from_field(ipv4.ttl, 1);
}

action _drop() {
    drop();
}

table fib {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        forward;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

control guard_syn {
    apply(syn_meter);
    if (guard.stored_window != guard.window) {
        apply(new_window);
    }
    apply(syn_store);
    if (guard.syn_count > guard.limit) {
        apply(client_check);
        if (guard.known0 == 0 or guard.known1 == 0) {
            apply(syn_drop);
        }
    }
}

control ingress {
    if (valid(tcp)) {
        apply(services) {
            set_service {
                if (tcp.syn == 1 and tcp.ack == 0) {
                    guard_syn();
                } else {
                    if (tcp.ack == 1 and tcp.syn == 0 and tcp.rst == 0) {
                        apply(handshake_done);
                    }
                }
            }
        }
    }
    if (valid(ipv4) and guard.attacked == 0 or guard.known0 == 1 and guard.known1 == 1) {
        apply(fib);
    }
}

action trim_copy() {
    truncate(64);
}

table scrub_trim {
    reads {
        standard_metadata.instance_type : exact;
    }
    actions {
        trim_copy;
        unprotected;
    }
    size : 4;
}

control egress {
    apply(scrub_trim);
}
