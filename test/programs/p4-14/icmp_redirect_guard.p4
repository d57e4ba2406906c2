// A P4_14 guard against forged ICMP redirects on a server segment. A host
// believes a redirect (ICMP type 5) that names a better first hop for a
// destination; a forged one can pull its traffic through an attacker. The
// guard lets a redirect through only when it comes from the segment's
// gateway (the router the controller names for the receiving port, by
// address and MAC), names a new gateway inside the segment's prefix, and
// quotes a packet that the host itself sent (its source is the host the
// redirect goes to). Every other redirect is dropped and counted by the
// reason, and the last forged sender is kept per port in a register for
// the controller to read. Other traffic is forwarded by a hash of the
// flow over the uplinks the controller lists for the destination, with
// the TTL lowered and the IPv4 header checksum recomputed.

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

header_type icmp_redirect_t {
    fields {
        icmpType : 8;
        code : 8;
        checksum : 16;
        gateway : 32;
    }
}

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type guard_metadata_t {
    fields {
        trusted_gw : 1;
        in_segment : 1;
        reason : 2;
        seg_prefix : 32;
        seg_mask : 32;
        flow_hash : 16;
        group : 8;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header icmp_redirect_t redirect;
// The packet the redirect quotes.
header ipv4_t quoted;
header l4_ports_t ports;
metadata guard_metadata_t guard_meta;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00001 : parse_icmp;
        0xa00006 : parse_ports;
        0xa00011 : parse_ports;
        default : ingress;
    }
}

parser parse_icmp {
    return select(current(0, 8)) {
        5 : parse_redirect;
        default : ingress;
    }
}

parser parse_redirect {
    extract(redirect);
    extract(quoted);
    return ingress;
}

parser parse_ports {
    extract(ports);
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
    verify ipv4_checksum if (ipv4.ihl == 5);
    update ipv4_checksum if (ipv4.ihl == 5);
}

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    ports.srcPort;
    ports.dstPort;
}

field_list_calculation flow_hash {
    input {
        flow_fields;
    }
    algorithm : crc32;
    output_width : 16;
}

counter forged_redirects {
    type : packets;
    instance_count : 4;
}

register last_forger {
    width : 32;
    instance_count : 512;
}

action trusted_gateway(prefix, mask) {
    modify_field(guard_meta.trusted_gw, 1);
    modify_field(guard_meta.seg_prefix, prefix);
    modify_field(guard_meta.seg_mask, mask);
}

action pass_redirect(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action forged(reason) {
    count(forged_redirects, reason);
    register_write(last_forger, standard_metadata.ingress_port, ipv4.srcAddr);
    drop();
}

action hash_flow(group) {
    modify_field(guard_meta.group, group);
    modify_field_with_hash_based_offset(guard_meta.flow_hash, 0, flow_hash, 16);
}

action to_uplink(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action decrement_ttl() {
    add_to_field(ipv4.ttl, -1);
}

table gateways {
    reads {
        standard_metadata.ingress_port : exact;
        ipv4.srcAddr : exact;
        ethernet.srcAddr : exact;
    }
    actions {
        trusted_gateway;
    }
    size : 64;
}

// Where the redirected host is: the quoted packet's source.
table redirect_hosts {
    reads {
        quoted.srcAddr : exact;
        ipv4.dstAddr : exact;
    }
    actions {
        pass_redirect;
    }
    size : 1024;
}

table refuse_untrusted {
    actions {
        forged;
    }
    size : 1;
}

table refuse_outside {
    actions {
        forged;
    }
    size : 1;
}

table refuse_unquoted {
    actions {
        forged;
    }
    size : 1;
}

table flow_groups {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        hash_flow;
    }
    size : 256;
}

// Sixteen buckets per group of uplinks.
table uplinks {
    reads {
        guard_meta.group : exact;
        guard_meta.flow_hash : exact;
    }
    actions {
        to_uplink;
    }
    size : 1024;
}

table ttl {
    actions {
        decrement_ttl;
    }
    size : 1;
}

control ingress {
    if (valid(redirect)) {
        apply(gateways);
        if (guard_meta.trusted_gw == 0) {
            apply(refuse_untrusted);
        } else {
            if ((redirect.gateway & guard_meta.seg_mask) != guard_meta.seg_prefix) {
                apply(refuse_outside);
            } else {
                apply(redirect_hosts) {
                    miss {
                        apply(refuse_unquoted);
                    }
                }
            }
        }
    } else {
        if (valid(ipv4)) {
            apply(flow_groups);
            apply(uplinks);
            apply(ttl);
        }
    }
}

control egress {
}
