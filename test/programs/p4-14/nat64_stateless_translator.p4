// A stateless NAT64 translator (IPv6-only clients reaching IPv4 servers)
// in P4_14. IPv6 packets to the well-known prefix 64:ff9b::/96 get an IPv4
// header in place of their IPv6 one: the destination is the prefix's low
// 32 bits, the source the IPv4 address the operator maps the client's
// IPv6 address to (one address per client, so no port state is needed).
// IPv4 packets to a mapped address go the other way, with the server's
// address embedded in the prefix as their source. Traffic class and TOS,
// hop limit and TTL carry over (less one hop), and the lengths are
// converted; the IPv4 checksum is computed on the way out and the TCP and
// UDP checksums, whose pseudo-header changed, are computed again over
// their payload. Fragments and anything the translator does not map go to
// the control plane's port; packets it translates are counted per
// mapping, and the clients' rates are metered.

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

header_type udp_t {
    fields {
        srcPort : 16;
        dstPort : 16;
        length_ : 16;
        checksum : 16;
    }
}

header_type nat64_metadata_t {
    fields {
        l4_len : 16;
        v4_proto : 8;
        translated : 1;
        colour : 2;
        mapping : 16;
    }
}

header ethernet_t ethernet;
header ipv6_t ipv6;
header ipv4_t ipv4;
header tcp_t tcp;
header udp_t udp;
metadata nat64_metadata_t nat64;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x86dd : parse_ipv6;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv6 {
    extract(ipv6);
    set_metadata(nat64.l4_len, latest.payloadLen);
    return select(latest.nextHdr) {
        6 : parse_tcp;
        17 : parse_udp;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    set_metadata(nat64.l4_len, latest.totalLen - 20);
    return select(latest.ihl, latest.fragOffset, latest.protocol) {
        0xa00006 : parse_tcp;
        0xa00011 : parse_udp;
        default : ingress;
    }
}

parser parse_tcp {
    extract(tcp);
    return ingress;
}

parser parse_udp {
    extract(udp);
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
    update ipv4_checksum if (valid(ipv4));
}

// The transport checksums over the pseudo-header of the address family
// the packet leaves with.
field_list tcp_v4_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    8'0;
    ipv4.protocol;
    nat64.l4_len;
    tcp.srcPort;
    tcp.dstPort;
    tcp.seqNo;
    tcp.ackNo;
    tcp.dataOffset;
    tcp.res;
    tcp.flags;
    tcp.window;
    tcp.urgentPtr;
    payload;
}

field_list tcp_v6_fields {
    ipv6.srcAddr;
    ipv6.dstAddr;
    nat64.l4_len;
    24'0;
    ipv6.nextHdr;
    tcp.srcPort;
    tcp.dstPort;
    tcp.seqNo;
    tcp.ackNo;
    tcp.dataOffset;
    tcp.res;
    tcp.flags;
    tcp.window;
    tcp.urgentPtr;
    payload;
}

field_list udp_v4_fields {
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

field_list udp_v6_fields {
    ipv6.srcAddr;
    ipv6.dstAddr;
    nat64.l4_len;
    24'0;
    ipv6.nextHdr;
    udp.srcPort;
    udp.dstPort;
    udp.length_;
    payload;
}

field_list_calculation tcp_v4_checksum {
    input { tcp_v4_fields; }
    algorithm : csum16;
    output_width : 16;
}

field_list_calculation tcp_v6_checksum {
    input { tcp_v6_fields; }
    algorithm : csum16;
    output_width : 16;
}

field_list_calculation udp_v4_checksum {
    input { udp_v4_fields; }
    algorithm : csum16;
    output_width : 16;
}

field_list_calculation udp_v6_checksum {
    input { udp_v6_fields; }
    algorithm : csum16;
    output_width : 16;
}

calculated_field tcp.checksum {
    update tcp_v4_checksum if (nat64.translated == 1 and valid(ipv4));
    update tcp_v6_checksum if (nat64.translated == 1 and valid(ipv6));
}

calculated_field udp.checksum {
    update udp_v4_checksum if (nat64.translated == 1 and valid(ipv4));
    update udp_v6_checksum if (nat64.translated == 1 and valid(ipv6));
}

counter mapping_packets {
    type : packets_and_bytes;
    instance_count : 4096;
}

meter client_rate {
    type : bytes;
    instance_count : 4096;
}

action to_control_plane() {
    modify_field(standard_metadata.egress_spec, 64);
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

// IPv6 to IPv4: the client's address mapped, the server's taken from the
// prefix.
action six_to_four(v4_src, mapping) {
    add_header(ipv4);
    modify_field(ipv4.version, 4);
    modify_field(ipv4.ihl, 5);
    modify_field(ipv4.diffserv, ipv6.trafficClass);
    modify_field(ipv4.totalLen, ipv6.payloadLen);
    add_to_field(ipv4.totalLen, 20);
    modify_field(ipv4.identification, 0);
    modify_field(ipv4.flags, 2);
    modify_field(ipv4.fragOffset, 0);
    modify_field(ipv4.ttl, ipv6.hopLimit);
    subtract_from_field(ipv4.ttl, 1);
    modify_field(ipv4.protocol, ipv6.nextHdr);
    modify_field(ipv4.srcAddr, v4_src);
    modify_field(ipv4.dstAddr, ipv6.dstAddr, 0xffffffff);
    modify_field(ethernet.etherType, 0x0800);
    modify_field(nat64.translated, 1);
    modify_field(nat64.mapping, mapping);
    count(mapping_packets, mapping);
    execute_meter(client_rate, mapping, nat64.colour);
}

action strip_ipv6() {
    remove_header(ipv6);
}

table six_to_four_map {
    reads {
        ipv6.srcAddr : exact;
    }
    actions {
        six_to_four;
        to_control_plane;
    }
    size : 4096;
}

// IPv4 to IPv6: the mapped address back to its client.
action four_to_six(v6_dst, mapping) {
    add_header(ipv6);
    modify_field(ipv6.version, 6);
    modify_field(ipv6.trafficClass, ipv4.diffserv);
    modify_field(ipv6.flowLabel, 0);
    modify_field(ipv6.payloadLen, ipv4.totalLen);
    subtract_from_field(ipv6.payloadLen, 20);
    modify_field(ipv6.nextHdr, ipv4.protocol);
    modify_field(ipv6.hopLimit, ipv4.ttl);
    subtract_from_field(ipv6.hopLimit, 1);
    modify_field(ipv6.srcAddr, 0x0064ff9b000000000000000000000000);
    add_to_field(ipv6.srcAddr, ipv4.srcAddr);
    modify_field(ipv6.dstAddr, v6_dst);
    modify_field(ethernet.etherType, 0x86dd);
    modify_field(nat64.translated, 1);
    modify_field(nat64.mapping, mapping);
    count(mapping_packets, mapping);
}

action strip_ipv4() {
    remove_header(ipv4);
}

table four_to_six_map {
    reads {
        ipv4.dstAddr : exact;
    }
    actions {
        four_to_six;
        to_control_plane;
    }
    size : 4096;
}

table strip_v6 {
    actions {
        strip_ipv6;
    }
    size : 1;
}

table strip_v4 {
    actions {
        strip_ipv4;
    }
    size : 1;
}

table punt {
    actions {
        to_control_plane;
    }
    size : 1;
}

// Where each family goes out.
table routes_v4 {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        forward;
        to_control_plane;
    }
    size : 1024;
}

table routes_v6 {
    reads {
        ipv6.dstAddr : lpm;
    }
    actions {
        forward;
        to_control_plane;
    }
    size : 1024;
}

control ingress {
    if (valid(ipv6)) {
        if ((ipv6.dstAddr & 0xffffffffffffffffffffffff00000000) ==
                0x0064ff9b000000000000000000000000 and ipv6.hopLimit > 1) {
            apply(six_to_four_map) {
                six_to_four {
                    apply(strip_v6);
                    apply(routes_v4);
                }
            }
        } else {
            apply(routes_v6);
        }
    } else if (valid(ipv4)) {
        if (ipv4.fragOffset != 0 or ipv4.ttl <= 1 or ipv4.ihl != 5) {
            apply(punt);
        } else {
            apply(four_to_six_map) {
                hit {
                    apply(strip_v4);
                    apply(routes_v6);
                }
                miss {
                    apply(routes_v4);
                }
            }
        }
    } else {
        apply(punt);
    }
}

control egress {
}
