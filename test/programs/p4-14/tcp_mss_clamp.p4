// A TCP MSS clamp in P4_14 for a tunnel edge, where the path MTU is
// smaller than the access side believes. TCP SYNs whose first option is a
// maximum segment size (peeked with current() before it is extracted) get
// the MSS lowered to the limit of their VLAN and destination; the TCP
// checksum is then fixed incrementally, with one's complement arithmetic
// done in metadata (no need to read the payload). A direct meter holds the
// SYN rate of each policy entry (red SYNs are dropped), clamped SYNs are
// counted per port, a register keeps the smallest MSS each port has asked
// for, and each clamp is logged through the NIC's event ring (a blackbox
// extern) as one word: the ingress port above the original MSS.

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
        flags : 8;
        window : 16;
        checksum : 16;
        urgentPtr : 16;
    }
}

header_type tcp_mss_t {
    fields {
        kind : 8;
        len : 8;
        value : 16;
    }
}

header_type clamp_metadata_t {
    fields {
        limit : 16;
        color : 2;
        smallest : 16;
        sum : 32;
        part : 32;
        log_word : 32;
    }
}

header ethernet_t ethernet;
header vlan_t vlan[2];
header ipv4_t ipv4;
header tcp_t tcp;
header tcp_mss_t tcp_mss;
metadata clamp_metadata_t clamp;

blackbox_type event_ring_t {
    attribute ring_id {
        type : int;
    }
    method log_event(in bit<32> entry) {
        reads { clamp }
    }
}

blackbox event_ring_t clamp_log {
    ring_id : 3;
}

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100, 0x88a8 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan[next]);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00006 : parse_tcp;
        default : ingress;
    }
}

// Only a SYN (flag 0x02, ACK either way) with the MSS as first option.
parser parse_tcp {
    extract(tcp);
    return select(latest.flags, current(0, 16)) {
        0x020204 mask 0xefffff : parse_mss;
        default : ingress;
    }
}

parser parse_mss {
    extract(tcp_mss);
    return ingress;
}

meter syn_rate {
    type : packets;
    direct : clamp_policy;
    result : clamp.color;
}

counter clamped_syns {
    type : packets;
    instance_count : 512;
}

register smallest_mss {
    width : 16;
    instance_count : 512;
}

action set_limit(limit) {
    modify_field(clamp.limit, limit);
}

action syn_drop() {
    drop();
}

@pragma entries_are_static
table clamp_policy {
    reads {
        vlan[0] : valid;
        vlan[0].vid : ternary;
        ipv4.dstAddr : lpm;
    }
    actions {
        set_limit;
        syn_drop;
    }
    size : 1024;
}

// new = ~(~old_csum + ~old_mss + new_mss), the sum folded to 16 bits twice.
action clamp_mss() {
    shift_left(clamp.log_word, standard_metadata.ingress_port, 16);
    bit_or(clamp.log_word, clamp.log_word, tcp_mss.value);
    clamp_log.log_event(clamp.log_word);
    bit_xor(clamp.sum, tcp.checksum, 0xffff);
    bit_xor(clamp.part, tcp_mss.value, 0xffff);
    add_to_field(clamp.sum, clamp.part);
    add_to_field(clamp.sum, clamp.limit);
    shift_right(clamp.part, clamp.sum, 16);
    bit_and(clamp.sum, clamp.sum, 0xffff);
    add_to_field(clamp.sum, clamp.part);
    shift_right(clamp.part, clamp.sum, 16);
    bit_and(clamp.sum, clamp.sum, 0xffff);
    add_to_field(clamp.sum, clamp.part);
    bit_xor(tcp.checksum, clamp.sum, 0xffff);
    modify_field(tcp_mss.value, clamp.limit);
    count(clamped_syns, standard_metadata.ingress_port);
}

table do_clamp {
    actions {
        clamp_mss;
    }
    size : 1;
}

action read_smallest() {
    register_read(clamp.smallest, smallest_mss, standard_metadata.ingress_port);
}

table port_history {
    actions {
        read_smallest;
    }
    size : 1;
}

action note_smallest() {
    register_write(smallest_mss, standard_metadata.ingress_port, tcp_mss.value);
}

table update_history {
    actions {
        note_smallest;
    }
    size : 1;
}

table syn_police {
    actions {
        syn_drop;
    }
    size : 1;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table l2_forward {
    reads {
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        syn_drop;
    }
    size : 8192;
}

control ingress {
    if (valid(tcp_mss) and tcp_mss.len == 4) {
        apply(port_history);
        if (clamp.smallest == 0 or tcp_mss.value < clamp.smallest) {
            apply(update_history);
        }
        apply(clamp_policy) {
            set_limit {
                if (clamp.color == 2) {
                    apply(syn_police);
                } else if (tcp_mss.value > clamp.limit) {
                    apply(do_clamp);
                }
            }
        }
    }
    apply(l2_forward);
}

control egress {
}
