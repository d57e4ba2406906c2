// A P4_14 guard for the RIPng (RIP for IPv6) speakers of a campus
// router's access ports. RIPng runs over UDP port 521 to ff02::9; a
// response is only believed when it comes from a link-local address with
// a hop limit of 255 (it cannot have crossed a router), from a neighbour
// the controller lists for the receiving port. The guard reads the first
// four route entries of a response (a header stack): a response whose
// entries announce a metric above 16, or the default route from a
// neighbour that may not announce it, is dropped whole; requests from any
// link-local source pass. Accepted RIPng goes to the routing daemon's
// port; everything else is forwarded by destination MAC.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type ipv6_t {
    fields {
        version : 4;
        trafficClass : 8;
        flowLabel : 20;
        payloadLen : 16;
        nextHdr : 8;
        hopLimit : 8;
        srcAddr : 128;
        dstAddr : 128;
    }
}

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length : 16;
        checksum : 16;
    }
}

header_type ripng_t {
    fields {
        command : 8;
        version : 8;
        mbz : 16;
    }
}

header_type rte_t {
    fields {
        prefix : 128;
        routeTag : 16;
        prefixLen : 8;
        metric : 8;
    }
}

header_type guard_metadata_t {
    fields {
        neighbour : 1;
        may_default : 1;
        refuse : 1;
        remaining : 16;
        parsed : 8;
    }
}

header ethernet_t ethernet;
header ipv6_t ipv6;
header udp_t udp;
header ripng_t ripng;
header rte_t rte[4];
metadata guard_metadata_t guard_meta;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x86dd : parse_ipv6;
        default : ingress;
    }
}

parser parse_ipv6 {
    extract(ipv6);
    return select(latest.nextHdr) {
        17 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        521 : parse_ripng;
        default : ingress;
    }
}

parser parse_ripng {
    extract(ripng);
    set_metadata(guard_meta.remaining, udp.length - 12);
    return select(latest.command, guard_meta.remaining) {
        0x020000 mask 0xffffff : ingress;
        0x020000 mask 0xff0000 : parse_rte;
        default : ingress;
    }
}

// Entries until the datagram ends or the stack is full; the rest of a
// long response is not checked.
parser parse_rte {
    extract(rte[next]);
    set_metadata(guard_meta.remaining, guard_meta.remaining - 20);
    set_metadata(guard_meta.parsed, guard_meta.parsed + 1);
    return select(guard_meta.remaining, guard_meta.parsed) {
        0x000000 mask 0xffff00 : ingress;
        0x000004 mask 0x0000ff : ingress;
        default : parse_rte;
    }
}

// Refusals by command.
counter ripng_refused {
    type : packets;
    instance_count : 256;
}

action neighbour(may_default) {
    modify_field(guard_meta.neighbour, 1);
    modify_field(guard_meta.may_default, may_default);
}

action to_daemon() {
    modify_field(standard_metadata.egress_spec, 64);
}

action refuse() {
    count(ripng_refused, ripng.command);
    drop();
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action discard() {
    drop();
}

action entries_ok() {
    no_op();
}

action bad_metric() {
    modify_field(guard_meta.refuse, 1);
}

table neighbours {
    reads {
        standard_metadata.ingress_port : exact;
        ipv6.srcAddr : exact;
    }
    actions {
        neighbour;
    }
    size : 256;
}

table accept_ripng {
    actions {
        to_daemon;
    }
    size : 1;
}

table refuse_ripng {
    actions {
        refuse;
    }
    size : 1;
}

// Any entry with a metric above 16 (infinity), but 255 (a next-hop
// entry), marks the response bad.
table check_metrics {
    reads {
        rte[0].metric : range;
        rte[1].metric : range;
        rte[2].metric : range;
        rte[3].metric : range;
    }
    actions {
        bad_metric;
        entries_ok;
    }
    size : 8;
}

// The default route (prefix length 0) in any of the entries read; an
// entry that is not there reads metric 0, which no route has.
table check_default {
    reads {
        guard_meta.may_default : exact;
        rte[0].prefixLen : ternary;
        rte[0].metric : range;
        rte[1].prefixLen : ternary;
        rte[1].metric : range;
        rte[2].prefixLen : ternary;
        rte[2].metric : range;
        rte[3].prefixLen : ternary;
        rte[3].metric : range;
    }
    actions {
        bad_metric;
        entries_ok;
    }
    size : 8;
}

table l2_forward {
    reads {
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        discard;
    }
    size : 1024;
}

control ingress {
    if (valid(ripng)) {
        // Link-local sources only (fe80::/10), with the hop limit unspent.
        if (ipv6.hopLimit != 255 or (ipv6.srcAddr >> 118) != 0x3fa) {
            apply(refuse_ripng);
        } else {
            if (ripng.command == 2) {
                apply(neighbours);
                if (guard_meta.neighbour == 1) {
                    apply(check_metrics);
                    apply(check_default);
                }
            }
            if (ripng.command == 1 or (guard_meta.neighbour == 1 and guard_meta.refuse == 0)) {
                apply(accept_ripng);
            } else {
                apply(refuse_ripng);
            }
        }
    } else {
        apply(l2_forward);
    }
}

control egress {
}
