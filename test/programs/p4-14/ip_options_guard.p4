// An IPv4 options guard in P4_14. Packets whose IPv4 header carries
// options are walked option by option in the parser: the type byte is
// peeked with current() to pick the option's layout, single-byte NOPs go
// into a header stack, router alerts are kept, and loose or strict source
// routes stop the walk and mark the packet. A per-port policy then drops
// source-routed packets, punts router alerts to the CPU port, or strips
// bridges the packet unchanged to a port picked per ingress port. Every
// option kind seen is counted in an indirect counter and the policy table
// has a direct counter. Option-less packets are routed: their checksum is
// verified on the way in and recomputed after the TTL is decremented.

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

// One-byte options: NOP (1) and end of list (0).
header_type ip_opt_byte_t {
    fields {
        kind : 8;
    }
}

// Router alert (RFC 2113): kind 0x94, length 4, a 16-bit value.
header_type ip_opt_ra_t {
    fields {
        kind : 8;
        len : 8;
        value : 16;
    }
}

// The first two bytes of a source route option; the route itself is not
// parsed because such packets are dropped or punted anyway.
header_type ip_opt_sr_t {
    fields {
        kind : 8;
        len : 8;
        pointer : 8;
    }
}

header_type guard_metadata_t {
    fields {
        opt_left : 8;
        source_routed : 1;
        opt_seen : 4;
        policy : 2;
        egress_port : 9;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header ip_opt_byte_t ip_nop[6];
header ip_opt_byte_t ip_eol;
header ip_opt_ra_t ip_ra;
header ip_opt_sr_t ip_sr;
metadata guard_metadata_t guard { source_routed : 0; opt_seen : 0; };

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
    verify ipv4_checksum if (ipv4.ihl == 5);
    update ipv4_checksum if (ipv4.ihl == 5);
}

parser start {
    return parse_ethernet;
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
    // The option bytes: four per header word beyond the fixed five.
    set_metadata(guard.opt_left, latest.ihl);
    set_metadata(guard.opt_left, (guard.opt_left << 2) - 20);
    return select(latest.ihl) {
        5 : ingress;
        default : parse_options;
    }
}

@pragma parser_loop_bound 6
parser parse_options {
    return select(guard.opt_left, current(0, 8)) {
        0x0000 mask 0xff00 : ingress;
        0x0000 mask 0x00ff : parse_eol;
        0x0001 mask 0x00ff : parse_nop;
        0x0094 mask 0x00ff : parse_router_alert;
        0x0083 mask 0x00ff, 0x0089 mask 0x00ff : parse_source_route;
        default : ingress;
    }
}

parser parse_eol {
    extract(ip_eol);
    return ingress;
}

parser parse_nop {
    extract(ip_nop[next]);
    set_metadata(guard.opt_left, guard.opt_left - 1);
    return select(latest.kind) {
        default : parse_options;
    }
}

parser parse_router_alert {
    extract(ip_ra);
    set_metadata(guard.opt_left, guard.opt_left - 4);
    return parse_options;
}

parser parse_source_route {
    extract(ip_sr);
    set_metadata(guard.source_routed, 1);
    return ingress;
}

counter option_kinds {
    type : packets;
    instance_count : 16;
}

counter policy_hits {
    type : packets_and_bytes;
    direct : option_policy;
}

action note_option(slot) {
    modify_field(guard.opt_seen, slot);
    count(option_kinds, slot);
}

action skip_count() {
    no_op();
}

table count_options {
    reads {
        ip_ra : valid;
        ip_sr : valid;
        ip_nop[0] : valid;
        ip_eol : valid;
    }
    actions {
        note_option;
        skip_count;
    }
    size : 16;
}

action guard_drop() {
    drop();
}

action punt(cpu_port) {
    modify_field(standard_metadata.egress_spec, cpu_port);
    modify_field(guard.policy, 2);
}

action permit() {
    modify_field(guard.policy, 1);
}

table option_policy {
    reads {
        standard_metadata.ingress_port : exact;
        guard.source_routed : exact;
        ip_ra.value : ternary;
        ipv4.ihl : range;
    }
    actions {
        guard_drop;
        punt;
        permit;
    }
    size : 512;
}

action set_next_hop(dmac, port) {
    modify_field(ethernet.srcAddr, ethernet.dstAddr);
    modify_field(ethernet.dstAddr, dmac);
    modify_field(standard_metadata.egress_spec, port);
    subtract_from_field(ipv4.ttl, 1);
}

table ipv4_route {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        set_next_hop;
        guard_drop;
    }
    size : 4096;
}

action bridge(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table option_bridge {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        bridge;
        guard_drop;
    }
    size : 64;
}

action expire() {
    drop();
}

table ttl_expired {
    actions {
        expire;
    }
    size : 1;
}

control ingress {
    if (valid(ipv4)) {
        if (ipv4.ihl > 5) {
            apply(count_options);
        }
        apply(option_policy) {
            permit {
                if (ipv4.ihl > 5) {
                    apply(option_bridge);
                } else {
                    if (ipv4.ttl <= 1) {
                        apply(ttl_expired);
                    } else {
                        apply(ipv4_route);
                    }
                }
            }
        }
    }
}

control egress {
}
