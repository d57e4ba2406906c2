// An IPv6 tunnel broker in P4_14. Clients without native IPv6 reach the
// broker through 6in4 tunnels (IPv6 carried in IPv4, protocol 41). From a
// client, the broker checks that the IPv4 endpoint is a known tunnel and
// that the inner source lies in the prefix delegated to that tunnel, strips
// the IPv4 header and routes the IPv6 packet natively. Towards a client,
// the delegated prefix names the tunnel, and the broker pushes an IPv4
// header addressed to the client's endpoint; its checksum is computed on
// the way out. Each tunnel has a byte meter (a tunnel over its plan is
// dropped) and a counter per direction; spoofed inner sources are counted
// per tunnel too.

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

header_type broker_metadata_t {
    fields {
        tunnel : 16;
        delegated : 16;
        from_client : 1;
        color : 2;
        endpoint : 32;
        broker_v4 : 32;
    }
}

header ethernet_t ethernet;
header ipv4_t outer_ipv4;
header ipv6_t ipv6;
metadata broker_metadata_t broker;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_outer_ipv4;
        0x86dd : parse_ipv6;
        default : ingress;
    }
}

// Only unfragmented 6in4 without IPv4 options is terminated here.
parser parse_outer_ipv4 {
    extract(outer_ipv4);
    return select(latest.fragOffset, latest.ihl, latest.protocol) {
        0x000529 : parse_ipv6_in_v4;
        default : ingress;
    }
}

parser parse_ipv6_in_v4 {
    set_metadata(broker.from_client, 1);
    return parse_ipv6;
}

parser parse_ipv6 {
    extract(ipv6);
    return ingress;
}

field_list outer_ipv4_fields {
    outer_ipv4.version;
    outer_ipv4.ihl;
    outer_ipv4.diffserv;
    outer_ipv4.totalLen;
    outer_ipv4.identification;
    outer_ipv4.flags;
    outer_ipv4.fragOffset;
    outer_ipv4.ttl;
    outer_ipv4.protocol;
    outer_ipv4.srcAddr;
    outer_ipv4.dstAddr;
}

field_list_calculation outer_ipv4_checksum {
    input {
        outer_ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field outer_ipv4.hdrChecksum {
    verify outer_ipv4_checksum if (valid(outer_ipv4));
    update outer_ipv4_checksum if (valid(outer_ipv4));
}

meter tunnel_rate {
    type : bytes;
    instance_count : 4096;
}

counter from_client_bytes {
    type : bytes;
    instance_count : 4096;
}

counter to_client_bytes {
    type : bytes;
    instance_count : 4096;
}

counter spoofed {
    type : packets;
    instance_count : 4096;
}

action set_tunnel(tunnel, delegated) {
    modify_field(broker.tunnel, tunnel);
    modify_field(broker.delegated, delegated);
    execute_meter(tunnel_rate, tunnel, broker.color);
    count(from_client_bytes, tunnel);
}

action unknown_endpoint() {
    drop();
}

table tunnel_endpoints {
    reads {
        outer_ipv4.srcAddr : exact;
        outer_ipv4.dstAddr : exact;
    }
    actions {
        set_tunnel;
        unknown_endpoint;
    }
    default_action : unknown_endpoint();
    size : 4096;
}

action source_ok() {
    remove_header(outer_ipv4);
    modify_field(ethernet.etherType, 0x86dd);
}

action source_spoofed() {
    count(spoofed, broker.tunnel);
    drop();
}

// The delegated prefix of a tunnel: the inner source must lie in it.
table delegation_check {
    reads {
        broker.delegated : exact;
        ipv6.srcAddr : lpm;
    }
    actions {
        source_ok;
        source_spoofed;
    }
    default_action : source_spoofed();
    size : 8192;
}

action to_tunnel(tunnel, endpoint, local) {
    modify_field(broker.tunnel, tunnel);
    modify_field(broker.endpoint, endpoint);
    modify_field(broker.broker_v4, local);
    execute_meter(tunnel_rate, tunnel, broker.color);
    count(to_client_bytes, tunnel);
}

action native(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
}

action v6_unreachable() {
    drop();
}

table ipv6_fib {
    reads {
        ipv6.dstAddr : lpm;
    }
    actions {
        to_tunnel;
        native;
        v6_unreachable;
    }
    default_action : v6_unreachable();
    size : 65536;
}

// The outer header takes the inner payload length plus both headers.
action encapsulate() {
    add_header(outer_ipv4);
    modify_field(outer_ipv4.version, 4);
    modify_field(outer_ipv4.ihl, 5);
    modify_field(outer_ipv4.diffserv, ipv6.trafficClass);
    add(outer_ipv4.totalLen, ipv6.payloadLen, 60);
    modify_field(outer_ipv4.identification, 0);
    modify_field(outer_ipv4.flags, 2);
    modify_field(outer_ipv4.fragOffset, 0);
    modify_field(outer_ipv4.ttl, 64);
    modify_field(outer_ipv4.protocol, 41);
    modify_field(outer_ipv4.srcAddr, broker.broker_v4);
    modify_field(outer_ipv4.dstAddr, broker.endpoint);
    modify_field(ethernet.etherType, 0x0800);
}

table encap {
    actions {
        encapsulate;
    }
    default_action : encapsulate();
    size : 1;
}

action v4_next_hop(port, dmac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
}

table ipv4_fib {
    reads {
        broker.endpoint : lpm;
    }
    actions {
        v4_next_hop;
        v6_unreachable;
    }
    default_action : v6_unreachable();
    size : 1024;
}

action over_plan() {
    drop();
}

action within_plan() {
    subtract_from_field(ipv6.hopLimit, 1);
}

table plan_enforce {
    reads {
        broker.color : exact;
    }
    actions {
        over_plan;
        within_plan;
    }
    default_action : within_plan();
    size : 3;
}

action hop_expired() {
    drop();
}

table hop_limit {
    actions {
        hop_expired;
    }
    default_action : hop_expired();
    size : 1;
}

control ingress {
    if (broker.from_client == 1) {
        apply(tunnel_endpoints) {
            set_tunnel {
                apply(delegation_check);
            }
        }
    }
    if (valid(ipv6) and not valid(outer_ipv4)) {
        if (ipv6.hopLimit <= 1) {
            apply(hop_limit);
        } else {
            apply(ipv6_fib) {
                to_tunnel {
                    apply(encap);
                    apply(ipv4_fib);
                }
            }
            apply(plan_enforce);
        }
    }
}

action rewrite_source(smac) {
    modify_field(ethernet.srcAddr, smac);
}

table egress_mac {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        rewrite_source;
    }
    size : 256;
}

control egress {
    apply(egress_mac);
}
