// An OAM reflector in P4_14, for a router's loopback addresses: ICMP echo
// requests are answered in the data plane, BFD echo packets are looped back
// to their sender unchanged but for the addresses, and TWAMP-light test
// packets are reflected with the receive timestamp, the reflector's own
// sequence number (a register per session) and the sender's TTL filled in.
// Everything else is routed. The answers swap the MAC and IPv4 addresses
// through metadata, get a fresh TTL and IP id, and have their IPv4, ICMP
// and UDP checksums recomputed (the last two over the payload). Reflected
// packets are counted per kind, and a meter per source protects the
// reflector from floods.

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

header_type icmp_t {
    fields {
        type_ : 8;
        code : 8;
        checksum : 16;
        identifier : 16;
        sequence : 16;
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

// The unauthenticated TWAMP-light test packet, as the reflector sends it.
header_type twamp_t {
    fields {
        seq : 32;
        ts_sec : 32;
        ts_frac : 32;
        error_est : 16;
        mbz0 : 16;
        rx_sec : 32;
        rx_frac : 32;
        sender_seq : 32;
        sender_ts_sec : 32;
        sender_ts_frac : 32;
        sender_error_est : 16;
        mbz1 : 16;
        sender_ttl : 8;
    }
}

header_type oam_metadata_t {
    fields {
        kind : 2;
        tmp_mac : 48;
        tmp_ip : 32;
        tmp_port : 16;
        session : 10;
        reflector_seq : 32;
        color : 2;
        ttl_in : 8;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header icmp_t icmp;
header udp_t udp;
header twamp_t twamp;
metadata oam_metadata_t oam;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    set_metadata(oam.ttl_in, latest.ttl);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x000501 : parse_icmp;
        0x000511 : parse_udp;
        default : ingress;
    }
}

parser parse_icmp {
    extract(icmp);
    return ingress;
}

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        862 : parse_twamp;
        default : ingress;
    }
}

// A sender's packet is at least as long as the reflected one: the fields
// past the sender's own are padding the reflector overwrites.
parser parse_twamp {
    extract(twamp);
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
    verify ipv4_checksum if (valid(ipv4));
    update ipv4_checksum if (valid(ipv4));
}

field_list icmp_fields {
    icmp.type_;
    icmp.code;
    icmp.identifier;
    icmp.sequence;
    payload;
}

field_list_calculation icmp_checksum {
    input {
        icmp_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field icmp.checksum {
    update icmp_checksum if (oam.kind == 1);
}

field_list udp_pseudo {
    ipv4.srcAddr;
    ipv4.dstAddr;
    8'0;
    ipv4.protocol;
    udp.length_;
    udp.srcPort;
    udp.dstPort;
    udp.length_;
    payload;
}

field_list_calculation udp_checksum {
    input {
        udp_pseudo;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field udp.checksum {
    update udp_checksum if (oam.kind == 3);
}

field_list source_key {
    ipv4.srcAddr;
}

field_list_calculation source_hash {
    input {
        source_key;
    }
    algorithm : crc16;
    output_width : 10;
}

meter source_meter {
    type : packets;
    instance_count : 1024;
}

counter reflected {
    type : packets_and_bytes;
    instance_count : 4;
}

register twamp_seq {
    width : 32;
    instance_count : 1024;
}

action pass() {
    no_op();
}

action classify(kind) {
    modify_field(oam.kind, kind);
    modify_field_with_hash_based_offset(oam.session, 0, source_hash, 1024);
    execute_meter(source_meter, oam.session, oam.color);
}

// Keyed on the destination so that only the loopbacks answer.
table oam_classify {
    reads {
        ipv4.dstAddr : exact;
        ipv4.protocol : exact;
        icmp.type_ : ternary;
        udp.dstPort : ternary;
    }
    actions {
        classify;
        pass;
    }
    default_action : pass();
    size : 64;
}

action swap_addresses() {
    modify_field(oam.tmp_mac, ethernet.srcAddr);
    modify_field(ethernet.srcAddr, ethernet.dstAddr);
    modify_field(ethernet.dstAddr, oam.tmp_mac);
    modify_field(oam.tmp_ip, ipv4.srcAddr);
    modify_field(ipv4.srcAddr, ipv4.dstAddr);
    modify_field(ipv4.dstAddr, oam.tmp_ip);
    modify_field(ipv4.ttl, 255);
    modify_field_rng_uniform(ipv4.identification, 1, 0xffff);
    // The don't-fragment bit only; the reserved and more-fragments bits clear.
    modify_field(ipv4.flags, 2, 0x7);
    modify_field(standard_metadata.egress_spec, standard_metadata.ingress_port);
    count(reflected, oam.kind);
}

action echo_reply() {
    swap_addresses();
    modify_field(icmp.type_, 0);
}

action bfd_loop() {
    swap_addresses();
}

action twamp_reflect() {
    swap_addresses();
    modify_field(oam.tmp_port, udp.srcPort);
    modify_field(udp.srcPort, udp.dstPort);
    modify_field(udp.dstPort, oam.tmp_port);
    modify_field(twamp.sender_seq, twamp.seq);
    modify_field(twamp.sender_ts_sec, twamp.ts_sec);
    modify_field(twamp.sender_ts_frac, twamp.ts_frac);
    modify_field(twamp.sender_error_est, twamp.error_est);
    modify_field(twamp.sender_ttl, oam.ttl_in);
    // The switch keeps microseconds: whole seconds in the upper part, and
    // the rest scaled to a binary fraction approximately (2^32/10^6 ~ 4295).
    shift_right(twamp.rx_sec, intrinsic_metadata.ingress_global_timestamp, 20);
    bit_and(twamp.rx_frac, intrinsic_metadata.ingress_global_timestamp, 0xfffff);
    shift_left(twamp.rx_frac, twamp.rx_frac, 12);
    modify_field(twamp.ts_sec, twamp.rx_sec);
    modify_field(twamp.ts_frac, twamp.rx_frac);
    modify_field(twamp.error_est, 0x8001);
    register_read(oam.reflector_seq, twamp_seq, oam.session);
    modify_field(twamp.seq, oam.reflector_seq);
    add_to_field(oam.reflector_seq, 1);
    register_write(twamp_seq, oam.session, oam.reflector_seq);
    modify_field(twamp.mbz0, 0);
    modify_field(twamp.mbz1, 0);
}

table reflect {
    reads {
        oam.kind : exact;
        oam.color : exact;
    }
    actions {
        echo_reply;
        bfd_loop;
        twamp_reflect;
        _drop;
    }
    default_action : _drop();
    size : 16;
}

action _drop() {
    drop();
}

action route(port, nh_mac, my_mac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, nh_mac);
    modify_field(ethernet.srcAddr, my_mac);
    subtract_from_field(ipv4.ttl, 1);
}

table routes {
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

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
    }
}

metadata intrinsic_metadata_t intrinsic_metadata;

control ingress {
    if (valid(ipv4)) {
        apply(oam_classify);
        if (oam.kind != 0) {
            apply(reflect);
        } else if (ipv4.ttl > 1) {
            apply(routes);
        }
    }
}

control egress {
}
