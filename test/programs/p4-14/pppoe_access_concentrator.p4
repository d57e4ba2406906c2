// A PPPoE access concentrator data plane in P4_14. Subscribers arrive
// double-tagged (service and customer VLAN, a header stack of two tags)
// with PPPoE session frames; a session table keyed on the port, both tags
// and the session id gives the subscriber, whose source address must be
// the one it was given. The tags, the PPPoE and the PPP headers are then
// stripped and the IPv4 packet is routed upstream. Downstream packets to a
// subscriber's address get both tags pushed and the PPPoE and PPP headers
// added, with a per-subscriber direct meter (red drops) and counter.
// Discovery frames and PPP control protocols go to the CPU port. Packets
// of subscribers under intercept are copied in egress to the mediation
// port, and packets too long for the session's MTU go to the CPU to be
// fragmented.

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

header_type pppoe_t {
    fields {
        version : 4;
        type_ : 4;
        code : 8;
        session_id : 16;
        length_ : 16;
    }
}

header_type ppp_t {
    fields {
        protocol : 16;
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

header_type bras_metadata_t {
    fields {
        subscriber : 16;
        bound_addr : 32;
        svid : 12;
        cvid : 12;
        session_id : 16;
        color : 2;
        intercept : 1;
        mtu : 16;
        upstream : 1;
        is_control : 1;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan[2];
header pppoe_t pppoe;
header ppp_t ppp;
header ipv4_t ipv4;
metadata bras_metadata_t bras;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100, 0x88a8 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan[next]);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x8863, 0x8864 : parse_pppoe;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_pppoe {
    extract(pppoe);
    return select(latest.code) {
        0x00 : parse_ppp;
        default : control_frame;
    }
}

parser control_frame {
    set_metadata(bras.is_control, 1);
    return ingress;
}

parser parse_ppp {
    extract(ppp);
    return select(latest.protocol, current(0, 4)) {
        0x00214 : parse_ipv4;
        default : control_frame;
    }
}

parser parse_ipv4 {
    extract(ipv4);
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
    verify ipv4_checksum if (valid(ipv4));
    update ipv4_checksum if (valid(ipv4));
}

field_list intercept_info {
    bras.subscriber;
    bras.upstream;
}

action pass() {
    no_op();
}

action _drop() {
    drop();
}

action to_cpu(cpu_port) {
    modify_field(standard_metadata.egress_spec, cpu_port);
}

table control_punt {
    actions {
        to_cpu;
    }
    default_action : to_cpu(64);
    size : 1;
}

action set_subscriber(subscriber, addr, intercept) {
    modify_field(bras.subscriber, subscriber);
    modify_field(bras.bound_addr, addr);
    modify_field(bras.intercept, intercept);
    modify_field(bras.upstream, 1);
}

table sessions {
    reads {
        standard_metadata.ingress_port : exact;
        vlan[0].vid : exact;
        vlan[1].vid : exact;
        pppoe.session_id : exact;
    }
    actions {
        set_subscriber;
        _drop;
    }
    default_action : _drop();
    size : 65536;
}

action strip_access() {
    pop(vlan, 2);
    remove_header(pppoe);
    remove_header(ppp);
    modify_field(ethernet.etherType, 0x0800);
}

table strip {
    actions {
        strip_access;
    }
    default_action : strip_access();
    size : 1;
}

table antispoof_drop {
    actions {
        _drop;
    }
    default_action : _drop();
    size : 1;
}

action route(port, nh_mac, my_mac) {
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, nh_mac);
    modify_field(ethernet.srcAddr, my_mac);
    subtract_from_field(ipv4.ttl, 1);
}

table upstream_routes {
    reads {
        ipv4.dstAddr : lpm;
    }
    actions {
        route;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

action to_subscriber(subscriber, port, svid, cvid, session_id, client_mac, my_mac,
                     mtu, intercept) {
    modify_field(bras.subscriber, subscriber);
    modify_field(bras.svid, svid);
    modify_field(bras.cvid, cvid);
    modify_field(bras.session_id, session_id);
    modify_field(bras.mtu, mtu);
    modify_field(bras.intercept, intercept);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.dstAddr, client_mac);
    modify_field(ethernet.srcAddr, my_mac);
    subtract_from_field(ipv4.ttl, 1);
}

meter subscriber_meter {
    type : bytes;
    direct : subscribers;
    result : bras.color;
}

counter subscriber_bytes {
    type : packets_and_bytes;
    direct : subscribers;
}

table subscribers {
    reads {
        ipv4.dstAddr : exact;
    }
    actions {
        to_subscriber;
        _drop;
    }
    default_action : _drop();
    size : 65536;
}

action police_drop() {
    drop();
}

action punt_oversize(cpu_port) {
    modify_field(standard_metadata.egress_spec, cpu_port);
    modify_field(bras.subscriber, 0);
}

table mtu_check {
    actions {
        punt_oversize;
    }
    default_action : punt_oversize(64);
    size : 1;
}

table police {
    reads {
        bras.color : exact;
    }
    actions {
        police_drop;
        pass;
    }
    size : 4;
}

control ingress {
    if (bras.is_control == 1) {
        apply(control_punt);
    } else if (valid(pppoe)) {
        apply(sessions) {
            set_subscriber {
                if (ipv4.srcAddr != bras.bound_addr) {
                    apply(antispoof_drop);
                } else {
                    apply(strip);
                    apply(upstream_routes);
                }
            }
        }
    } else if (valid(ipv4)) {
        apply(subscribers) {
            hit {
                apply(police);
                if (ipv4.totalLen > bras.mtu - 8) {
                    apply(mtu_check);
                }
            }
        }
    }
}

action encap_session() {
    push(vlan, 2);
    modify_field(vlan[0].vid, bras.svid);
    modify_field(vlan[0].etherType, 0x8100);
    modify_field(vlan[1].vid, bras.cvid);
    modify_field(vlan[1].etherType, 0x8864);
    modify_field(ethernet.etherType, 0x88a8);
    add_header(pppoe);
    modify_field(pppoe.version, 1);
    modify_field(pppoe.type_, 1);
    modify_field(pppoe.session_id, bras.session_id);
    add(pppoe.length_, ipv4.totalLen, 2);
    add_header(ppp);
    modify_field(ppp.protocol, 0x0021);
}

table downstream_encap {
    actions {
        encap_session;
    }
    default_action : encap_session();
    size : 1;
}

action mirror(session) {
    clone_egress_pkt_to_egress(session, intercept_info);
}

table intercept {
    reads {
        bras.subscriber : exact;
    }
    actions {
        mirror;
        pass;
    }
    default_action : pass();
    size : 256;
}

control egress {
    if (standard_metadata.instance_type == 0) {
        if (bras.upstream == 0 and valid(ipv4) and bras.subscriber != 0) {
            apply(downstream_encap);
        }
        if (bras.intercept == 1) {
            apply(intercept);
        }
    }
}
