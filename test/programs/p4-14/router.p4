// An IPv4 router in P4_14: LPM on the destination picks a next hop, the
// next-hop table rewrites the MAC addresses and the egress port, and the
// TTL is decremented; a counter counts the packets of each next hop.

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

header_type routing_metadata_t {
    fields {
        nhop_index : 16;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
metadata routing_metadata_t routing_metadata;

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
    verify ipv4_checksum;
    update ipv4_checksum;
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
    return ingress;
}

counter nhop_packets {
    type : packets;
    direct : nexthop;
}

action _drop() {
    drop();
}

action drop_nexthop() {
    drop();
}

action set_nhop_index(index) {
    modify_field(routing_metadata.nhop_index, index);
    add_to_field(ipv4.ttl, -1);
}

action set_nhop(dmac, smac, port) {
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
    modify_field(standard_metadata.egress_spec, port);
}

table ipv4_lpm {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        set_nhop_index;
        _drop;
    }
    size : 1024;
}

table nexthop {
    reads {
        routing_metadata.nhop_index : exact;
    }
    actions {
        set_nhop;
        drop_nexthop;
    }
    size : 512;
}

control ingress {
    if (valid(ipv4) and ipv4.ttl > 1) {
        apply(ipv4_lpm);
        apply(nexthop);
    }
}

control egress {
}
