// A Paxos acceptor and leader in P4_14, after the switch-based consensus
// designs. Paxos messages ride in UDP to a well-known port. The leader
// stamps each request (phase 2A) with the next instance number from a
// register; an acceptor keeps, per instance, the highest round it has
// promised (phase 1B) or voted in (phase 2B) and the value it voted for,
// in three register arrays. A message of an older round is dropped; a
// newer one updates the state and is turned into a reply to the learners,
// sent to the multicast group the control plane sets for its role. A
// counter per message type counts what the switch has handled.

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

header_type paxos_t {
    fields {
        msgtype : 16;
        inst : 32;
        rnd : 16;
        vrnd : 16;
        acptid : 16;
        paxosval : 64;
    }
}

header_type paxos_metadata_t {
    fields {
        round : 16;
        set_drop : 1;
        role : 2;
        next_inst : 32;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
        egress_rid : 16;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header paxos_t paxos;
metadata paxos_metadata_t paxos_meta;
metadata intrinsic_metadata_t intrinsic_metadata;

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
        17 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        0x8888 : parse_paxos;
        default : ingress;
    }
}

parser parse_paxos {
    extract(paxos);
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
    update ipv4_checksum;
}

register instance_register {
    width : 32;
    instance_count : 1;
}

register rounds_register {
    width : 16;
    instance_count : 65536;
}

register vrounds_register {
    width : 16;
    instance_count : 65536;
}

register values_register {
    width : 64;
    instance_count : 65536;
}

counter paxos_messages {
    type : packets;
    instance_count : 8;
}

action _nop() {
    no_op();
}

action _drop() {
    drop();
}

action set_role(role, acptid) {
    modify_field(paxos_meta.role, role);
    modify_field(paxos.acptid, acptid);
}

table role_table {
    reads {
        ipv4.dstAddr : exact;
    }
    actions {
        set_role;
        _nop;
    }
    default_action : _nop();
    size : 16;
}

action increase_instance() {
    register_read(paxos_meta.next_inst, instance_register, 0);
    add_to_field(paxos_meta.next_inst, 1);
    modify_field(paxos.inst, paxos_meta.next_inst);
    register_write(instance_register, 0, paxos_meta.next_inst);
    modify_field(paxos.msgtype, 3);
    count(paxos_messages, 0);
}

table sequence_tbl {
    reads {
        paxos.msgtype : exact;
    }
    actions {
        increase_instance;
        _nop;
    }
    default_action : _nop();
    size : 1;
}

action read_round() {
    register_read(paxos_meta.round, rounds_register, paxos.inst);
    modify_field(paxos_meta.set_drop, 1);
}

table round_tbl {
    actions {
        read_round;
    }
    default_action : read_round();
    size : 1;
}

action handle_1a(learner_port) {
    modify_field(paxos.msgtype, 2);
    register_read(paxos.vrnd, vrounds_register, paxos.inst);
    register_read(paxos.paxosval, values_register, paxos.inst);
    register_write(rounds_register, paxos.inst, paxos.rnd);
    modify_field(standard_metadata.egress_spec, learner_port);
    modify_field(udp.checksum, 0);
    count(paxos_messages, 1);
}

action handle_2a(learner_port) {
    modify_field(paxos.msgtype, 4);
    register_write(rounds_register, paxos.inst, paxos.rnd);
    register_write(vrounds_register, paxos.inst, paxos.rnd);
    register_write(values_register, paxos.inst, paxos.paxosval);
    modify_field(paxos.vrnd, paxos.rnd);
    modify_field(standard_metadata.egress_spec, learner_port);
    modify_field(udp.checksum, 0);
    count(paxos_messages, 2);
}

table acceptor_tbl {
    reads {
        paxos.msgtype : exact;
    }
    actions {
        handle_1a;
        handle_2a;
        _drop;
    }
    default_action : _drop();
    size : 4;
}

action set_mcast(mgid) {
    modify_field(intrinsic_metadata.mcast_grp, mgid);
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table learner_group {
    reads {
        paxos_meta.role : exact;
        paxos.msgtype : ternary;
    }
    actions {
        set_mcast;
        forward;
        _nop;
    }
    default_action : _nop();
    size : 8;
}

table fwd_tbl {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        forward;
        _drop;
    }
    default_action : _drop();
    size : 64;
}

table drop_tbl {
    actions {
        _drop;
    }
    default_action : _drop();
    size : 1;
}

control ingress {
    if (valid(ipv4)) {
        apply(fwd_tbl);
    }
    if (valid(paxos)) {
        apply(role_table);
        if (paxos_meta.role == 1) {
            apply(sequence_tbl);
        } else {
            if (paxos_meta.role == 2) {
                apply(round_tbl);
                if (paxos_meta.round <= paxos.rnd) {
                    apply(acceptor_tbl);
                } else {
                    apply(drop_tbl);
                }
            }
        }
        apply(learner_group);
    }
}

control egress {
}
