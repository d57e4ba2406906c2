// An ICMP quota in P4_14: each source /24 (a hash of the address's
// network part picks its cell) may send a number of ICMP echo requests a
// controller resets every second; the count is kept in a register and a
// meter of the source's class rate-limits the rest. Errors (types 3, 11)
// are never limited.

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
        icmpType : 8;
        code : 8;
        checksum : 16;
    }
}

header_type quota_metadata_t {
    fields {
        cell : 10;
        used : 16;
        color : 2;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header icmp_t icmp;
metadata quota_metadata_t quota;

field_list source_net {
    ipv4.srcAddr;
}

field_list_calculation source_hash {
    input {
        source_net;
    }
    algorithm : crc16;
    output_width : 10;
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
    return select(latest.protocol) {
        1 : parse_icmp;
        default : ingress;
    }
}

parser parse_icmp {
    extract(icmp);
    return ingress;
}

register echo_used {
    width : 16;
    instance_count : 1024;
}

meter echo_rate {
    type : packets;
    instance_count : 1024;
}

action count_echo() {
    modify_field_with_hash_based_offset(quota.cell, 0, source_hash, 1024);
    register_read(quota.used, echo_used, quota.cell);
    add_to_field(quota.used, 1);
    register_write(echo_used, quota.cell, quota.used);
    execute_meter(echo_rate, quota.cell, quota.color);
}

action pass() {
}

table echo_requests {
    reads {
        icmp.icmpType : exact;
        icmp.code : exact;
    }
    actions {
        count_echo;
        pass;
    }
    size : 16;
}

action refuse() {
    drop();
}

table over_quota {
    reads {
        quota.used : range;
        quota.color : exact;
    }
    actions {
        refuse;
        pass;
    }
    size : 16;
}

control ingress {
    if (valid(icmp)) {
        apply(echo_requests) {
            count_echo {
                apply(over_quota);
            }
        }
    }
}

control egress {
}
