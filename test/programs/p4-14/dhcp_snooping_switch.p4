// A DHCP snooping access switch in P4_14. Ports are trusted (uplinks to
// the DHCP servers) or untrusted (subscribers). Server messages arriving
// on untrusted ports are dropped; client messages are rate limited per
// port by a meter and sent up the trusted uplinks through an action
// profile. An ACK seen from a server is reported to the controller as a
// digest, which installs the binding (MAC, IP, VLAN, port). IPv4 and ARP
// from untrusted ports must then match a binding (source guard and ARP
// inspection); violations are counted per port, and a register keeps the
// last violating source per port. The parser reads up to two VLAN tags and
// peeks at the BOOTP op code before extracting the DHCP header.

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

header_type arp_t {
    fields {
        htype : 16;
        ptype : 16;
        hlen : 8;
        plen : 8;
        oper : 16;
        senderHw : 48;
        senderIp : 32;
        targetHw : 48;
        targetIp : 32;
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

// The fixed part of a BOOTP message, up to the client hardware address.
header_type bootp_t {
    fields {
        op : 8;
        htype : 8;
        hlen : 8;
        hops : 8;
        xid : 32;
        secs : 16;
        flags : 16;
        ciaddr : 32;
        yiaddr : 32;
        siaddr : 32;
        giaddr : 32;
        chaddr : 48;
    }
}

header_type snoop_metadata_t {
    fields {
        vid : 12;
        trusted : 1;
        is_server_msg : 1;
        bound : 1;
        color : 2;
        violation : 1;
        uplink : 9;
        acks : 32;
        bootp_op : 8;
    }
}

// One cell per port: when and from where the last violation came.
header_type violation_record_t {
    fields {
        last_src : 32;
        last_vid : 12;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan_tag[2];
header arp_t arp;
header ipv4_t ipv4;
header udp_t udp;
header bootp_t bootp;
metadata snoop_metadata_t snoop;
metadata violation_record_t violation_record;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    return parse_ethernet;
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100, 0x88a8 : parse_vlan;
        0x0806 : parse_arp;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag[next]);
    set_metadata(snoop.vid, latest.vid);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0806 : parse_arp;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_arp {
    extract(arp);
    return ingress;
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
    return select(latest.dstPort) {
        67 : parse_bootp;
        68 : parse_bootp;
        default : ingress;
    }
}

parser parse_bootp {
    // The op code says who sent it: 1 client, 2 server.
    set_metadata(snoop.bootp_op, current(0, 8));
    extract(bootp);
    return ingress;
}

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
    update ipv4_checksum if (valid(ipv4));
}

field_list binding_digest {
    bootp.chaddr;
    bootp.yiaddr;
    snoop.vid;
    standard_metadata.ingress_port;
}

field_list uplink_hash_fields {
    bootp.chaddr;
    bootp.xid;
}

field_list_calculation uplink_hash {
    input {
        uplink_hash_fields;
    }
    algorithm : crc16;
    output_width : 8;
}

counter violations {
    type : packets;
    instance_count : 512;
}

counter binding_hits {
    type : packets_and_bytes;
    direct : ip_source_guard;
}

meter dhcp_rate {
    type : packets;
    instance_count : 512;
}

register last_violation {
    layout : violation_record_t;
    instance_count : 512;
}

register server_acks {
    width : 32;
    instance_count : 1;
    attributes : saturating;
}

action _drop() {
    drop();
}

action keep() {
    no_op();
}

action set_port_trust(trusted, default_vid) {
    modify_field(snoop.trusted, trusted);
    modify_field(snoop.vid, default_vid, 0xfff);
}

// Tagged frames keep their own VLAN; untagged ones take the port's.
table port_trust {
    reads {
        standard_metadata.ingress_port : exact;
        vlan_tag[0] : valid;
    }
    actions {
        set_port_trust;
        _drop;
    }
    default_action : _drop;
    size : 512;
}

action police_client() {
    execute_meter(dhcp_rate, standard_metadata.ingress_port, snoop.color);
}

table dhcp_police {
    actions {
        police_client;
    }
    default_action : police_client;
    size : 1;
}

action to_uplink(port) {
    modify_field(standard_metadata.egress_spec, port);
    add_to_field(bootp.hops, 1);
}

action_profile uplinks {
    actions {
        to_uplink;
        _drop;
    }
    size : 16;
}

table dhcp_relay {
    reads {
        snoop.vid : exact;
    }
    action_profile : uplinks;
    size : 4096;
}

action learn_binding() {
    generate_digest(1, binding_digest);
    register_read(snoop.acks, server_acks, 0);
    add_to_field(snoop.acks, 1);
    register_write(server_acks, 0, snoop.acks);
}

table dhcp_ack {
    reads {
        bootp.op : exact;
        snoop.trusted : exact;
    }
    actions {
        learn_binding;
        _drop;
        keep;
    }
    default_action : keep;
    size : 4;
}

action permit() {
    modify_field(snoop.bound, 1);
}

action violation() {
    modify_field(snoop.violation, 1);
    count(violations, standard_metadata.ingress_port);
    modify_field(violation_record.last_src, ipv4.srcAddr);
    modify_field(violation_record.last_vid, snoop.vid);
    register_write(last_violation, standard_metadata.ingress_port, violation_record);
    drop();
}

table ip_source_guard {
    reads {
        standard_metadata.ingress_port : exact;
        snoop.vid : exact;
        ethernet.srcAddr : exact;
        ipv4.srcAddr : exact;
    }
    actions {
        permit;
        violation;
    }
    default_action : violation;
    size : 8192;
}

action arp_violation() {
    modify_field(snoop.violation, 1);
    count(violations, standard_metadata.ingress_port);
    modify_field(violation_record.last_src, arp.senderIp);
    modify_field(violation_record.last_vid, snoop.vid);
    register_write(last_violation, standard_metadata.ingress_port, violation_record);
    drop();
}

table arp_inspection {
    reads {
        standard_metadata.ingress_port : exact;
        snoop.vid : exact;
        arp.senderHw : exact;
        arp.senderIp : exact;
    }
    actions {
        permit;
        arp_violation;
    }
    default_action : arp_violation;
    size : 8192;
}

action bridge(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood(group) {
    modify_field(intrinsic_metadata.mcast_grp, group);
}

table l2_forward {
    reads {
        snoop.vid : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        bridge;
        flood;
        _drop;
    }
    default_action : flood(1);
    size : 16384;
}

action drop_red() {
    drop();
}

table dhcp_red {
    reads {
        snoop.color : exact;
    }
    actions {
        drop_red;
        keep;
    }
    size : 4;
}

action rogue() {
    modify_field(snoop.violation, 1);
    count(violations, standard_metadata.ingress_port);
    modify_field(violation_record.last_src, ipv4.srcAddr);
    modify_field(violation_record.last_vid, snoop.vid);
    register_write(last_violation, standard_metadata.ingress_port, violation_record);
    drop();
}

// Subscribers do not choose their own DSCP.
action reset_dscp(dscp) {
    modify_field(ipv4.diffserv, dscp, 0xfc);
}

table subscriber_dscp {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        reset_dscp;
        keep;
    }
    default_action : reset_dscp(0);
    size : 512;
}

table rogue_server {
    actions {
        rogue;
    }
    default_action : rogue;
    size : 1;
}

control snoop_dhcp {
    if (snoop.trusted == 0 and bootp.op == 2) {
        // A server answer from a subscriber port: a rogue server.
        apply(rogue_server);
    } else {
        if (snoop.trusted == 0) {
            apply(dhcp_police);
            apply(dhcp_red) {
                drop_red {
                }
                default {
                    apply(dhcp_relay);
                }
            }
        } else {
            apply(dhcp_ack) {
                _drop {
                }
            }
        }
    }
}

control guard_untrusted {
    if (valid(arp)) {
        apply(arp_inspection);
    } else {
        if (valid(ipv4)) {
            apply(ip_source_guard) {
                hit {
                    if (snoop.bound == 1) {
                        apply(subscriber_dscp);
                    }
                }
            }
        }
    }
}

control ingress {
    apply(port_trust) {
        _drop {
        }
        default {
            if (valid(bootp)) {
                snoop_dhcp();
            } else {
                if (snoop.trusted == 0) {
                    guard_untrusted();
                }
            }
            if (snoop.bound == 1 or (snoop.trusted == 1 and snoop.violation == 0)) {
                apply(l2_forward);
            }
        }
    }
}

control egress {
}
