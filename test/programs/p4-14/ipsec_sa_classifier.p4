// An IPsec security-association classifier in P4_14, in front of a crypto
// offload engine. ESP packets, plain (IP protocol 50) or in UDP on port
// 4500 for NAT traversal (where a zero non-ESP marker in the first four
// bytes of the payload means IKE, which the parser tells apart by peeking
// at it), are looked up by destination and SPI. Each SA has an
// anti-replay check in registers: the highest sequence number seen so far
// per SA, kept in a register; an older number is counted and dropped, a
// newer one is stored. The SA's action, shared by many SAs through an
// action profile, sends the packet to the port of its crypto engine with
// the engine's context index in a metadata field. IKE and other traffic
// to the gateway goes to the CPU through a policer; the rest is routed by
// a FIB.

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

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type esp_t {
    fields {
        spi : 32;
        seq : 32;
    }
}

header_type ike_marker_t {
    fields {
        non_esp : 32;
    }
}

header_type ipsec_metadata_t {
    fields {
        sa_index : 14;
        context : 16;
        last_seq : 32;
        is_ike : 1;
        color : 2;
        nat_t : 1;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header ike_marker_t ike_marker;
header esp_t esp;
metadata ipsec_metadata_t ipsec_md;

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
        0x000532 : parse_esp;
        0x000511 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        4500 : parse_nat_t;
        500 : parse_ike;
        default : ingress;
    }
}

parser parse_nat_t {
    set_metadata(ipsec_md.nat_t, 1);
    return select(current(0, 32)) {
        0 : parse_ike_marker;
        default : parse_esp;
    }
}

parser parse_ike_marker {
    extract(ike_marker);
    return parse_ike;
}

parser parse_ike {
    set_metadata(ipsec_md.is_ike, 1);
    return ingress;
}

parser parse_esp {
    extract(esp);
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

register replay_window {
    width : 32;
    instance_count : 16384;
}

counter replay_drops {
    type : packets;
    instance_count : 16384;
}

counter sa_bytes {
    type : bytes;
    instance_count : 16384;
}

meter cpu_policer {
    type : packets;
    instance_count : 4;
}

action _drop() {
    drop();
}

action nop() {
    no_op();
}

action set_sa(sa_index) {
    modify_field(ipsec_md.sa_index, sa_index);
    register_read(ipsec_md.last_seq, replay_window, sa_index);
    count(sa_bytes, sa_index);
}

table sa_lookup {
    reads {
        ipv4.dstAddr : exact;
        esp.spi : exact;
        ipsec_md.nat_t : exact;
    }
    actions {
        set_sa;
        _drop;
    }
    default_action : _drop();
    size : 16384;
}

action to_engine(port, context) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ipsec_md.context, context);
    register_write(replay_window, ipsec_md.sa_index, esp.seq);
}

action_profile engine_profile {
    actions {
        to_engine;
        _drop;
    }
    size : 64;
}

table sa_engine {
    reads {
        ipsec_md.sa_index : exact;
    }
    action_profile : engine_profile;
    size : 16384;
}

action replay_drop() {
    count(replay_drops, ipsec_md.sa_index);
    drop();
}

table replay_check {
    actions {
        replay_drop;
    }
    default_action : replay_drop();
    size : 1;
}

action punt(class) {
    execute_meter(cpu_policer, class, ipsec_md.color);
    modify_field(standard_metadata.egress_spec, 255);
}

table control_plane {
    reads {
        ipv4.dstAddr : exact;
        ipsec_md.is_ike : exact;
        udp.dstPort : ternary;
    }
    actions {
        punt;
        nop;
    }
    default_action : nop();
    size : 64;
}

table police_cpu {
    reads {
        ipsec_md.color : exact;
    }
    actions {
        _drop;
        nop;
    }
    default_action : nop();
    size : 4;
}

action route(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    add_to_field(ipv4.ttl, -1);
}

table ipv4_fib {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        route;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

control ingress {
    if (valid(esp)) {
        apply(sa_lookup) {
            hit {
                if (esp.seq > ipsec_md.last_seq) {
                    apply(sa_engine);
                } else {
                    apply(replay_check);
                }
            }
        }
    } else {
        if (valid(ipv4)) {
            apply(control_plane) {
                punt {
                    apply(police_cpu);
                }
                default {
                    apply(ipv4_fib);
                }
            }
        }
    }
}

control egress {
}
