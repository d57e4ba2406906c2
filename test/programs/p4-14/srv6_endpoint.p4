// An SRv6 endpoint in P4_14. IPv6 packets whose destination is one of the
// switch's segment identifiers (a local SID table, longest prefix) get the
// endpoint behaviour the control plane gave the SID: End (the next segment
// of the routing header becomes the destination), End with penultimate
// segment pop (the routing header is removed when the last segment is
// reached), or End.DT4 (the outer IPv6 header and its routing header are
// removed and the inner IPv4 packet is routed in a VRF). The segment list
// is a header stack parsed in a loop, as far as the header's length says;
// the parser peeks at the first nibble after the routing header to tell an
// inner IPv4 packet from an inner IPv6 one. Plain IPv6 traffic is routed
// by a longest-prefix FIB with a hop-limit check.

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

header_type srh_t {
    fields {
        nextHdr : 8;
        hdrExtLen : 8;
        routingType : 8;
        segmentsLeft : 8;
        lastEntry : 8;
        flags : 8;
        tag : 16;
    }
}

header_type segment_t {
    fields {
        sid : 128;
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

header_type srv6_metadata_t {
    fields {
        segs_to_parse : 8;
        vrf : 8;
        nexthop : 16;
        behaviour : 2;
    }
}

header ethernet_t ethernet;
header ipv6_t ipv6;
header srh_t srh;
header segment_t segment[4];
header ipv4_t inner_ipv4;
header ipv6_t inner_ipv6;
metadata srv6_metadata_t srv6;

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
        43 : parse_srh;
        4 : parse_inner_ipv4;
        41 : parse_inner_ipv6;
        default : ingress;
    }
}

parser parse_srh {
    extract(srh);
    set_metadata(srv6.segs_to_parse, latest.lastEntry + 1);
    return select(latest.routingType) {
        4 : parse_segment;
        default : ingress;
    }
}

parser parse_segment {
    extract(segment[next]);
    set_metadata(srv6.segs_to_parse, srv6.segs_to_parse - 1);
    return select(srv6.segs_to_parse) {
        0 : parse_after_srh;
        default : parse_segment;
    }
}

parser parse_after_srh {
    return select(current(0, 4)) {
        4 : parse_inner_ipv4;
        6 : parse_inner_ipv6;
        default : ingress;
    }
}

parser parse_inner_ipv4 {
    extract(inner_ipv4);
    return ingress;
}

parser parse_inner_ipv6 {
    extract(inner_ipv6);
    return ingress;
}

field_list inner_ipv4_fields {
    inner_ipv4.version;
    inner_ipv4.ihl;
    inner_ipv4.diffserv;
    inner_ipv4.totalLen;
    inner_ipv4.identification;
    inner_ipv4.flags;
    inner_ipv4.fragOffset;
    inner_ipv4.ttl;
    inner_ipv4.protocol;
    inner_ipv4.srcAddr;
    inner_ipv4.dstAddr;
}

field_list_calculation inner_ipv4_checksum {
    input {
        inner_ipv4_fields;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field inner_ipv4.hdrChecksum {
    verify inner_ipv4_checksum;
    update inner_ipv4_checksum if (valid(inner_ipv4));
}

counter sid_hits {
    type : packets_and_bytes;
    direct : local_sid;
}

action nop() {
    no_op();
}

action _drop() {
    drop();
}

action set_behaviour(behaviour) {
    modify_field(srv6.behaviour, behaviour);
}

action end_dt4(vrf) {
    modify_field(srv6.behaviour, 3);
    modify_field(srv6.vrf, vrf);
}

table local_sid {
    reads {
        ipv6.dstAddr : lpm;
    }
    actions {
        set_behaviour;
        end_dt4;
        nop;
    }
    default_action : nop();
    size : 1024;
}

action end_sl0() {
    subtract_from_field(srh.segmentsLeft, 1);
    modify_field(ipv6.dstAddr, segment[0].sid);
}

action end_sl1() {
    subtract_from_field(srh.segmentsLeft, 1);
    modify_field(ipv6.dstAddr, segment[1].sid);
}

action end_sl2() {
    subtract_from_field(srh.segmentsLeft, 1);
    modify_field(ipv6.dstAddr, segment[2].sid);
}

action end_psp() {
    modify_field(ipv6.dstAddr, segment[0].sid);
    modify_field(ipv6.nextHdr, srh.nextHdr);
    subtract_from_field(ipv6.payloadLen, 8);
    shift_left(srv6.nexthop, srh.hdrExtLen, 3);
    subtract_from_field(ipv6.payloadLen, srv6.nexthop);
    remove_header(srh);
    pop(segment, 4);
}

table end_behaviour {
    reads {
        srv6.behaviour : exact;
        srh.segmentsLeft : exact;
        srh : valid;
    }
    actions {
        end_sl0;
        end_sl1;
        end_sl2;
        end_psp;
        _drop;
    }
    default_action : _drop();
    size : 16;
}

action decap_ipv4() {
    modify_field(ethernet.etherType, 0x0800);
    remove_header(ipv6);
    remove_header(srh);
    pop(segment, 4);
}

table decap {
    actions {
        decap_ipv4;
    }
    default_action : decap_ipv4();
    size : 1;
}

action set_nexthop(nhop) {
    modify_field(srv6.nexthop, nhop);
    subtract_from_field(inner_ipv4.ttl, 1);
}

table vrf_fib {
    reads {
        srv6.vrf : exact;
        inner_ipv4.dstAddr : lpm;
    }
    actions {
        set_nexthop;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

action route6(nhop) {
    modify_field(srv6.nexthop, nhop);
    subtract_from_field(ipv6.hopLimit, 1);
}

table ipv6_fib {
    reads {
        ipv6.dstAddr : lpm;
    }
    actions {
        route6;
        _drop;
    }
    default_action : _drop();
    size : 8192;
}

action set_port(port, dmac, smac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, dmac);
    modify_field(ethernet.srcAddr, smac);
}

table nexthop {
    reads {
        srv6.nexthop : exact;
    }
    actions {
        set_port;
        _drop;
    }
    default_action : _drop();
    size : 1024;
}

control ingress {
    if (valid(ipv6)) {
        apply(local_sid) {
            hit {
                if (srv6.behaviour == 3) {
                    apply(decap);
                } else {
                    apply(end_behaviour);
                }
            }
        }
        if (valid(inner_ipv4) and not valid(ipv6)) {
            apply(vrf_fib);
        } else {
            if (ipv6.hopLimit > 1) {
                apply(ipv6_fib);
            }
        }
        apply(nexthop);
    }
}

control egress {
}
