// A P4_14 edge meter for UDP services: the parser works out, as it goes,
// the IPv4 header's option words, the UDP payload's length and the first
// byte of the payload, each computed from the field just extracted
// (latest) or from bytes not extracted yet (current()) at that field's own
// width and widened into metadata; the ingress pipeline polices each
// service by its destination port, counts payload bytes per class, and
// marks oversized datagrams. Ports and lengths are compared with constants
// as numbers, whatever the fields' widths.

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

header_type meter_metadata_t {
    fields {
        option_words : 8;
        payload_len : 32;
        first_byte : 16;
        service_class : 4;
        color : 2;
        oversized : 1;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
metadata meter_metadata_t mm;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    // Words of options past the five of the fixed header.
    set_metadata(mm.option_words, latest.ihl - 5);
    return select(latest.fragOffset, latest.protocol) {
        0x000011 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    set_metadata(mm.payload_len, latest.length_ - 8);
    // The payload's first byte, scaled to a 16-bit class hint.
    set_metadata(mm.first_byte, current(0, 8) * 4 + 1);
    return ingress;
}

meter service_policer {
    type : bytes;
    instance_count : 64;
}

counter class_bytes {
    type : bytes;
    instance_count : 16;
}

action set_class(class, policer_index) {
    modify_field(mm.service_class, class);
    execute_meter(service_policer, policer_index, mm.color);
    count(class_bytes, class);
}

action unclassified() {
    modify_field(mm.service_class, 0);
}

table services {
    reads {
        udp.dstPort : exact;
        mm.first_byte : ternary;
    }
    actions {
        set_class;
        unclassified;
    }
    size : 512;
}

action mark_oversized() {
    modify_field(mm.oversized, 1);
    modify_field(ipv4.diffserv, 0x04, 0xfc);
}

table oversized {
    actions {
        mark_oversized;
    }
    default_action : mark_oversized;
    size : 1;
}

action drop_red() {
    drop();
}

table red_drop {
    actions {
        drop_red;
    }
    default_action : drop_red;
    size : 1;
}

control ingress {
    if (valid(udp)) {
        apply(services);
        // Compared as numbers: a 16-bit length can never exceed 70000.
        if (mm.payload_len > 1472 and udp.length_ < 70000) {
            apply(oversized);
        }
        if (mm.color == 2) {
            apply(red_drop);
        }
    }
}

control egress {
}
