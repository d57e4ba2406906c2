// IPv6 router-advertisement guard in P4_14 for an access switch. ICMPv6
// router advertisements and redirects are only accepted from the ports
// and VLANs where the routers are; from any other port they are dropped
// and counted per port. A router advertisement from a trusted port must
// also keep its hop limit at 255 and come from a link-local address. Other
// traffic is bridged on its VLAN and destination MAC; a register keeps per
// port the time of the last advertisement dropped, for the operator.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type vlan_tag_t {
    fields {
        pcp : 3;
        cfi : 1;
        vid : 12;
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

header_type icmpv6_t {
    fields {
        type_ : 8;
        code : 8;
        checksum : 16;
    }
}

header_type guard_metadata_t {
    fields {
        trusted : 1;
        vid : 12;
    }
}

header_type intrinsic_metadata_t {
    fields {
        ingress_global_timestamp : 48;
        mcast_grp : 16;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag;
header ipv6_t ipv6;
header icmpv6_t icmpv6;
metadata guard_metadata_t guard;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x86dd : parse_ipv6;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag);
    set_metadata(guard.vid, latest.vid);
    return select(latest.etherType) {
        0x86dd : parse_ipv6;
        default : ingress;
    }
}

parser parse_ipv6 {
    extract(ipv6);
    return select(latest.nextHdr) {
        58 : parse_icmpv6;
        default : ingress;
    }
}

parser parse_icmpv6 {
    extract(icmpv6);
    return ingress;
}

counter blocked_ra {
    type : packets;
    instance_count : 512;
}

register last_blocked {
    width : 48;
    instance_count : 512;
}

action trust() {
    modify_field(guard.trusted, 1);
}

action untrusted() {
    modify_field(guard.trusted, 0);
}

table router_ports {
    reads {
        standard_metadata.ingress_port : exact;
        guard.vid : ternary;
    }
    actions {
        trust;
        untrusted;
    }
    size : 256;
}

action block() {
    count(blocked_ra, standard_metadata.ingress_port);
    register_write(last_blocked, standard_metadata.ingress_port,
                   intrinsic_metadata.ingress_global_timestamp);
    drop();
}

table block_ra {
    actions {
        block;
    }
    size : 1;
}

action bridge(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood() {
    modify_field(intrinsic_metadata.mcast_grp, guard.vid);
}

table dmac {
    reads {
        guard.vid : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        bridge;
        flood;
    }
    size : 16384;
}

control ingress {
    if (valid(icmpv6) and (icmpv6.type_ == 134 or icmpv6.type_ == 137)) {
        apply(router_ports);
        if (guard.trusted == 0 or ipv6.hopLimit != 255 or
            (ipv6.srcAddr & 0xffc00000000000000000000000000000) !=
                0xfe800000000000000000000000000000) {
            apply(block_ra);
        }
    }
    apply(dmac);
}

control egress {
}
