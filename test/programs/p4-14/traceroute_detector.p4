// A detector of traceroute probing in P4_14, at a network's border. The
// classic traceroute sends UDP datagrams to ports 33434 and up with TTLs
// counting from one; its ICMP and TCP variants send echo requests or SYNs
// with small TTLs too. A packet from outside whose TTL is at most the
// border's depth into the network (set per ingress port) can only expire
// inside: such probes are counted per source (a hash of the address picks
// a register cell) and, when the operator hides the topology from a
// source prefix, dropped before they expire. Probes from any source past
// its quota are mirrored to the security monitor's session as well.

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

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type probe_metadata_t {
    fields {
        depth : 8;
        cell : 12;
        seen : 16;
        quota : 16;
        session : 8;
        hide : 1;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header l4_ports_t l4;
metadata probe_metadata_t probe;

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
        0x000006 : parse_l4;
        0x000011 : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

field_list probe_source {
    ipv4.srcAddr;
}

field_list_calculation source_hash {
    input {
        probe_source;
    }
    algorithm : crc32;
    output_width : 12;
}

register probes_seen {
    width : 16;
    instance_count : 4096;
}

field_list probe_report {
    standard_metadata;
    probe.seen;
}

action set_depth(depth, quota, session) {
    modify_field(probe.depth, depth);
    modify_field(probe.quota, quota);
    modify_field(probe.session, session);
}

action not_a_border() {
    modify_field(probe.depth, 0);
}

table border_ports {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_depth;
        not_a_border;
    }
    size : 64;
}

action count_probe() {
    modify_field_with_hash_based_offset(probe.cell, 0, source_hash, 4096);
    register_read(probe.seen, probes_seen, probe.cell);
    add_to_field(probe.seen, 1);
    register_write(probes_seen, probe.cell, probe.seen);
}

table probes {
    actions {
        count_probe;
    }
    size : 1;
}

action hide_from() {
    modify_field(probe.hide, 1);
}

action show_to() {
    modify_field(probe.hide, 0);
}

table topology_policy {
    reads {
        ipv4.srcAddr : lpm;
    }
    actions {
        hide_from;
        show_to;
    }
    size : 1024;
}

action report() {
    clone_ingress_pkt_to_egress(probe.session, probe_report);
}

table over_quota {
    actions {
        report;
    }
    size : 1;
}

action refuse() {
    drop();
}

table hide {
    actions {
        refuse;
    }
    size : 1;
}

counter probe_kinds {
    type : packets;
    direct : probe_kind;
}

action no_op() {
}

// Which packets with a small TTL are probes: UDP to the traceroute ports,
// ICMP echo requests, TCP SYNs (told apart by their ports only here).
table probe_kind {
    reads {
        ipv4.protocol : exact;
        l4.dstPort : range;
    }
    actions {
        no_op;
    }
    size : 16;
}

control ingress {
    apply(border_ports);
    if (valid(ipv4) and probe.depth != 0 and ipv4.ttl <= probe.depth) {
        apply(probe_kind) {
            hit {
                apply(probes);
                apply(topology_policy);
                if (probe.seen > probe.quota) {
                    apply(over_quota);
                }
                if (probe.hide == 1) {
                    apply(hide);
                }
            }
        }
    }
}

control egress {
}
