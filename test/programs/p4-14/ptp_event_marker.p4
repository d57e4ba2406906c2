// PTP handling at a boundary switch of a timing network, in P4_14. PTP
// messages arrive over Ethernet (EtherType 0x88F7, possibly VLAN-tagged)
// or over UDP (event messages on port 319, general ones on 320). Event
// messages (Sync, Delay_Req, Pdelay_Req, Pdelay_Resp) are the ones whose
// queueing delay spoils the time: they get the highest queue and, over
// UDP, the EF code point. Only the PTP domains the control plane lists
// are forwarded; Announce and Signaling messages are metered per ingress
// port (a rogue grandmaster's flood of Announces is the usual fault), and
// over-rate ones are dropped. Each domain's last Sync sequence number is
// kept in a register, and a jump in it counts as a lost Sync in another
// register, which the timing monitor reads. Messages are counted by type.
// Everything is then bridged by destination MAC.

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

header_type ipv4_t {
    fields {
        version : 4;
        ihl : 4;
        dscp : 6;
        ecn : 2;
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

header_type ptp_t {
    fields {
        transportSpecific : 4;
        messageType : 4;
        reserved0 : 4;
        versionPtp : 4;
        messageLength : 16;
        domainNumber : 8;
        reserved1 : 8;
        flagField : 16;
        correctionField : 64;
        reserved2 : 32;
        sourcePortIdentity : 80;
        sequenceId : 16;
        controlField : 8;
        logMessageInterval : 8;
    }
}

header_type ptp_metadata_t {
    fields {
        event : 1;
        dropped : 1;
        domain_index : 6;
        color : 2;
        last_seq : 17;
        new_seq : 17;
        lost : 32;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
        priority : 3;
    }
}

header ethernet_t ethernet;
header vlan_tag_t vlan;
header ipv4_t ipv4;
header udp_t udp;
header ptp_t ptp;
metadata ptp_metadata_t ptp_meta;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x88f7 : parse_ptp;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan);
    return select(latest.etherType) {
        0x88f7 : parse_ptp;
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
    return select(latest.dstPort) {
        319 : parse_ptp;
        320 : parse_ptp;
        default : ingress;
    }
}

parser parse_ptp {
    extract(ptp);
    return ingress;
}

field_list ipv4_fields {
    ipv4.version;
    ipv4.ihl;
    ipv4.dscp;
    ipv4.ecn;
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
    update ipv4_checksum;
}

meter announce_rate {
    type : packets;
    instance_count : 64;
}

counter ptp_by_type {
    type : packets;
    instance_count : 16;
}

register last_sync_seq {
    width : 17;
    instance_count : 64;
}

register lost_syncs {
    width : 32;
    instance_count : 64;
}

// Bridging comes last and would undo a drop: it skips dropped packets.
action _drop() {
    modify_field(ptp_meta.dropped, 1);
    drop();
}

action nop() {
    no_op();
}

action known_domain(index) {
    modify_field(ptp_meta.domain_index, index);
    count(ptp_by_type, ptp.messageType);
}

table ptp_domains {
    reads {
        ptp.domainNumber : exact;
    }
    actions {
        known_domain;
        _drop;
    }
    size : 16;
}

action event_message() {
    modify_field(ptp_meta.event, 1);
    modify_field(intrinsic_metadata.priority, 7);
}

action general_message() {
    execute_meter(announce_rate, standard_metadata.ingress_port, ptp_meta.color);
}

table ptp_class {
    reads {
        ptp.messageType : ternary;
    }
    actions {
        event_message;
        general_message;
        nop;
    }
    size : 16;
}

table over_rate {
    reads {
        ptp_meta.color : exact;
    }
    actions {
        _drop;
        nop;
    }
    size : 4;
}

action mark_ef() {
    modify_field(ipv4.dscp, 46);
}

table udp_event_dscp {
    reads {
        ipv4 : valid;
    }
    actions {
        mark_ef;
        nop;
    }
    size : 2;
}

// The sequence number kept has a bit above it set once a Sync was seen.
action check_sync() {
    register_read(ptp_meta.last_seq, last_sync_seq, ptp_meta.domain_index);
    modify_field(ptp_meta.new_seq, ptp.sequenceId);
    add_to_field(ptp_meta.new_seq, 0x10000);
    register_write(last_sync_seq, ptp_meta.domain_index, ptp_meta.new_seq);
}

table sync_tracking {
    reads {
        ptp.messageType : exact;
    }
    actions {
        check_sync;
        nop;
    }
    size : 2;
}

action count_lost() {
    register_read(ptp_meta.lost, lost_syncs, ptp_meta.domain_index);
    add_to_field(ptp_meta.lost, 1);
    register_write(lost_syncs, ptp_meta.domain_index, ptp_meta.lost);
}

table sync_gap {
    actions {
        count_lost;
    }
    default_action : count_lost();
    size : 1;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood() {
    modify_field(intrinsic_metadata.mcast_grp, 1);
}

table bridge {
    reads {
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        flood;
        _drop;
    }
    size : 4096;
}

control ingress {
    if (valid(ptp)) {
        apply(ptp_domains) {
            known_domain {
                apply(ptp_class);
                if (ptp_meta.event == 1) {
                    apply(udp_event_dscp);
                } else {
                    apply(over_rate);
                }
                apply(sync_tracking) {
                    check_sync {
                        if (ptp_meta.last_seq >= 0x10000 and
                            ((ptp_meta.last_seq + 1) & 0xffff) != ptp.sequenceId) {
                            apply(sync_gap);
                        }
                    }
                }
            }
        }
    }
    if (ptp_meta.dropped == 0) {
        apply(bridge);
    }
}

control egress {
}
