// A detector of forwarding loops in P4_14, for a router whose operators
// want to hear about a loop before the TTLs run out. A packet in a loop
// comes back to the same router unchanged but for its TTL (and checksum):
// the router keeps, in a register cell picked by a hash of the fields a
// router does not change (addresses, protocol, identification), the TTL
// the packet last had here. A packet whose cell holds a TTL above its own
// by at most the loop length the operator watches for has very likely
// been here before: the loop is counted per ingress port and a copy goes
// to the controller's session, which then looks at the routes; the packet
// itself is dropped once it comes back a second time (the cell remembers
// that too), so a loop does not take the link down meanwhile.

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

header_type loop_metadata_t {
    fields {
        cell : 14;
        last_ttl : 8;
        returns : 8;
        ttl_gap : 8;
        max_loop : 8;
        session : 8;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
metadata loop_metadata_t loop;

field_list ipv4_checksum_list {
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
        ipv4_checksum_list;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field ipv4.hdrChecksum {
    update ipv4_checksum;
}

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

field_list invariant_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    ipv4.identification;
}

field_list_calculation packet_signature {
    input {
        invariant_fields;
    }
    algorithm : crc32;
    output_width : 14;
}

register last_ttl {
    width : 8;
    instance_count : 16384;
}

register returns_seen {
    width : 8;
    instance_count : 16384;
}

counter loops_by_port {
    type : packets;
    instance_count : 64;
}

field_list loop_report {
    standard_metadata;
    loop.ttl_gap;
}

action set_watch(max_loop, session) {
    modify_field(loop.max_loop, max_loop);
    modify_field(loop.session, session);
}

table watch_settings {
    actions {
        set_watch;
    }
    size : 1;
}

// Reads the cell, then leaves this packet's TTL in it.
action remember() {
    modify_field_with_hash_based_offset(loop.cell, 0, packet_signature, 16384);
    register_read(loop.last_ttl, last_ttl, loop.cell);
    register_read(loop.returns, returns_seen, loop.cell);
    register_write(last_ttl, loop.cell, ipv4.ttl);
    subtract(loop.ttl_gap, loop.last_ttl, ipv4.ttl);
}

table signatures {
    actions {
        remember;
    }
    size : 1;
}

action first_visit() {
    register_write(returns_seen, loop.cell, 0);
}

table fresh {
    actions {
        first_visit;
    }
    size : 1;
}

action report_loop() {
    count(loops_by_port, standard_metadata.ingress_port);
    add_to_field(loop.returns, 1);
    register_write(returns_seen, loop.cell, loop.returns);
    clone_ingress_pkt_to_egress(loop.session, loop_report);
}

table loop_seen {
    actions {
        report_loop;
    }
    size : 1;
}

action break_loop() {
    drop();
}

table repeated_loop {
    actions {
        break_loop;
    }
    size : 1;
}

action route(port, next_mac, own_mac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, next_mac);
    modify_field(ethernet.srcAddr, own_mac);
    add_to_field(ipv4.ttl, -1);
}

action unroutable() {
    drop();
}

table expired {
    actions {
        unroutable;
    }
    size : 1;
}

table routes {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        route;
        unroutable;
    }
    size : 16384;
}

control ingress {
    if (valid(ipv4) and ipv4.ttl > 1) {
        apply(watch_settings);
        apply(signatures);
        if (loop.last_ttl > ipv4.ttl and loop.ttl_gap <= loop.max_loop) {
            apply(loop_seen);
            if (loop.returns > 1) {
                apply(repeated_loop);
            } else {
                apply(routes);
            }
        } else {
            apply(fresh);
            apply(routes);
        }
    } else if (valid(ipv4)) {
        apply(expired);
    }
}

control egress {
}
