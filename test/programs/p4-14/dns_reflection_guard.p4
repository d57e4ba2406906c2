// A DNS reflection guard in P4_14, in front of a customer network. Outgoing
// DNS queries set a bit of a register-based filter indexed by a hash of the
// client address, client port and query id; an incoming response is
// solicited when its bit is set (the bit is then cleared). Unsolicited
// responses are metered per protected prefix: green ones pass, others are
// dropped (the first drops with a digest to the control plane), and large
// ones are also cloned to an analyser. A register per prefix counts them.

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

header_type dns_t {
    fields {
        id : 16;
        qr : 1;
        opcode : 4;
        aa : 1;
        tc : 1;
        rd : 1;
        ra : 1;
        z : 3;
        rcode : 4;
        qdcount : 16;
        ancount : 16;
        nscount : 16;
        arcount : 16;
    }
}

header_type guard_metadata_t {
    fields {
        filter_index : 16;
        filter_bit : 1;
        prefix_id : 10;
        color : 2;
        unsolicited : 32;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header dns_t dns;
metadata guard_metadata_t guard;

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
        0x000511 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return select(latest.srcPort, latest.dstPort) {
        0x00350000 mask 0xffff0000 : parse_dns;
        0x00000035 mask 0x0000ffff : parse_dns;
        default : ingress;
    }
}

parser parse_dns {
    extract(dns);
    return ingress;
}

// A query and its response hash to the same bit: the client side of the
// conversation is the query's source and the response's destination.
field_list query_key {
    ipv4.srcAddr;
    udp.srcPort;
    dns.id;
}

field_list response_key {
    ipv4.dstAddr;
    udp.dstPort;
    dns.id;
}

field_list_calculation query_hash {
    input {
        query_key;
    }
    algorithm : crc16;
    output_width : 16;
}

field_list_calculation response_hash {
    input {
        response_key;
    }
    algorithm : crc16;
    output_width : 16;
}

register query_filter {
    width : 1;
    instance_count : 65536;
}

register unsolicited_count {
    width : 32;
    instance_count : 1024;
}

meter prefix_meter {
    type : bytes;
    instance_count : 1024;
}

field_list attack_digest {
    guard.prefix_id;
    ipv4.srcAddr;
    guard.unsolicited;
}

field_list analyser_fields {
    guard.prefix_id;
}

action remember_query() {
    modify_field_with_hash_based_offset(guard.filter_index, 0, query_hash, 65536);
    register_write(query_filter, guard.filter_index, 1);
}

table track_query {
    actions {
        remember_query;
    }
    size : 1;
}

action lookup_response() {
    modify_field_with_hash_based_offset(guard.filter_index, 0, response_hash, 65536);
    register_read(guard.filter_bit, query_filter, guard.filter_index);
}

table check_response {
    actions {
        lookup_response;
    }
    size : 1;
}

action consume_response() {
    register_write(query_filter, guard.filter_index, 0);
}

table match_response {
    reads {
        guard.filter_bit : exact;
    }
    actions {
        consume_response;
        ignore;
    }
    size : 2;
}

action police_prefix(prefix_id) {
    modify_field(guard.prefix_id, prefix_id);
    execute_meter(prefix_meter, prefix_id, guard.color);
    register_read(guard.unsolicited, unsolicited_count, prefix_id);
    add_to_field(guard.unsolicited, 1);
    register_write(unsolicited_count, prefix_id, guard.unsolicited);
}

action ignore() {
}

table protected_prefix {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        police_prefix;
        ignore;
    }
    size : 1024;
}

action block() {
    drop();
}

action block_and_report() {
    generate_digest(1, attack_digest);
    drop();
}

table enforce {
    reads {
        guard.color : exact;
        guard.unsolicited : range;
    }
    actions {
        block;
        block_and_report;
        ignore;
    }
    size : 8;
}

action mirror_to_analyser(session) {
    clone_ingress_pkt_to_egress(session, analyser_fields);
}

table analyse_large {
    reads {
        udp.length_ : range;
        dns.tc : exact;
    }
    actions {
        mirror_to_analyser;
        ignore;
    }
    size : 16;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table uplink {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        forward;
        block;
    }
    size : 64;
}

control ingress {
    if (valid(dns)) {
        if (dns.qr == 0) {
            apply(track_query);
        } else {
            apply(check_response);
            apply(match_response) {
                ignore {
                    apply(protected_prefix) {
                        hit {
                            apply(analyse_large);
                            if (guard.color != 0) {
                                apply(enforce);
                            }
                        }
                    }
                }
            }
        }
    }
    apply(uplink);
}

control egress {
}
