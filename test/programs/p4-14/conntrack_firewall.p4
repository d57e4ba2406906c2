// A per-flow stateful firewall for a branch office (P4_14). Flows are
// hashed into a connection table held in registers: a state byte (NEW,
// SYN_SENT, ESTABLISHED, CLOSING), a per-flow packet budget kept in a
// saturating counter field, and a signed window-credit that goes down with
// every packet and back up when the reverse side acknowledges. Packets from
// the inside create state; packets from the outside pass only for flows in
// ESTABLISHED state (or a SYN-ACK for SYN_SENT). Each zone is policed by a
// packet-mode meter, and red packets are dropped. Blocked outside packets
// are counted per reason.

header_type ethernet_t {
    fields { dstAddr : 48; srcAddr : 48; etherType : 16; }
}
header_type ipv4_t {
    fields {
        version : 4; ihl : 4; diffserv : 8; totalLen : 16;
        identification : 16; flags : 3; fragOffset : 13;
        ttl : 8; protocol : 8; hdrChecksum : 16;
        srcAddr : 32; dstAddr : 32;
    }
}
header_type tcp_t {
    fields {
        srcPort : 16; dstPort : 16; seqNo : 32; ackNo : 32;
        dataOffset : 4; res : 4; flags : 8; window : 16;
        checksum : 16; urgentPtr : 16;
    }
}
header_type fw_metadata_t {
    fields {
        zone : 2;
        inside : 1;
        flow_idx : 12;
        rev_idx : 12;
        state : 8;
        budget : 16 (saturating);
        credit : 16 (signed);
        tcp_ctl : 8;
        color : 2;
        scaled_win : 16;
        reason : 4;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header tcp_t tcp;
metadata fw_metadata_t fw;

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
        6 : parse_tcp;
        default : ingress;
    }
}
parser parse_tcp {
    extract(tcp);
    return ingress;
}

field_list fwd_tuple {
    ipv4.srcAddr; ipv4.dstAddr; tcp.srcPort; tcp.dstPort; ipv4.protocol;
}
field_list rev_tuple {
    ipv4.dstAddr; ipv4.srcAddr; tcp.dstPort; tcp.srcPort; ipv4.protocol;
}
field_list_calculation fwd_hash {
    input { fwd_tuple; } algorithm : crc32; output_width : 12;
}
field_list_calculation rev_hash {
    input { rev_tuple; } algorithm : crc32; output_width : 12;
}

register conn_state { width : 8; instance_count : 4096; }
register conn_budget { width : 16; instance_count : 4096; attributes : saturating; }
register conn_credit { width : 16; instance_count : 4096; attributes : signed; }
meter zone_police { type : packets; instance_count : 4; }
counter blocked { type : packets; instance_count : 16; }

action _drop() { drop(); }
action nop() { }

action set_zone(zone, inside, port) {
    modify_field(fw.zone, zone);
    modify_field(fw.inside, inside);
    modify_field(standard_metadata.egress_spec, port);
}
table zone_map { reads { standard_metadata.ingress_port : exact; }
                 actions { set_zone; _drop; } default_action : _drop(); size : 64; }

action police_zone() { execute_meter(zone_police, fw.zone, fw.color); }
table zone_meter { actions { police_zone; } default_action : police_zone(); }

// Hash both directions, then keep the lower index for the flow so that
// both sides of a connection meet in the same slot.
action hash_flow() {
    modify_field_with_hash_based_offset(fw.flow_idx, 0, fwd_hash, 4096);
    modify_field_with_hash_based_offset(fw.rev_idx, 0, rev_hash, 4096);
    min(fw.flow_idx, fw.flow_idx, fw.rev_idx);
    register_read(fw.state, conn_state, fw.flow_idx);
    register_read(fw.budget, conn_budget, fw.flow_idx);
    register_read(fw.credit, conn_credit, fw.flow_idx);
    bit_and(fw.tcp_ctl, tcp.flags, 0x17);
}
table flow_lookup { actions { hash_flow; } default_action : hash_flow(); }

// Inside-to-outside: create or advance state.
action open_flow(budget) {
    register_write(conn_state, fw.flow_idx, 1);
    modify_field(fw.budget, budget);
    register_write(conn_budget, fw.flow_idx, fw.budget);
    shift_right(fw.scaled_win, tcp.window, 4);
    register_write(conn_credit, fw.flow_idx, fw.scaled_win);
}
action mark_established() {
    register_write(conn_state, fw.flow_idx, 2);
    subtract_from_field(fw.budget, 1);
    register_write(conn_budget, fw.flow_idx, fw.budget);
}
action mark_closing() {
    bit_or(fw.state, fw.state, 0x80);
    register_write(conn_state, fw.flow_idx, fw.state);
}
action spend_credit() {
    subtract_from_field(fw.credit, 1);
    subtract_from_field(fw.budget, 1);
    register_write(conn_credit, fw.flow_idx, fw.credit);
    register_write(conn_budget, fw.flow_idx, fw.budget);
}
table inside_track { reads { fw.state : ternary; fw.tcp_ctl : ternary; }
                     actions { open_flow; mark_established; mark_closing; spend_credit; nop; }
                     size : 32; }

// Outside-to-inside: refill credit from the acknowledged window.
action admit_reply() {
    shift_right(fw.scaled_win, tcp.window, 4);
    add_to_field(fw.credit, fw.scaled_win);
    max(fw.credit, fw.credit, 0);
    register_write(conn_credit, fw.flow_idx, fw.credit);
}
action admit_synack() {
    register_write(conn_state, fw.flow_idx, 2);
}
action block(reason) {
    modify_field(fw.reason, reason);
    count(blocked, reason);
    drop();
}
table outside_check { reads { fw.state : exact; fw.tcp_ctl : ternary; }
                      actions { admit_reply; admit_synack; block; }
                      default_action : block(1); size : 32; }

table budget_exhausted { actions { block; } default_action : block(2); }
table red_drop { actions { block; } default_action : block(3); }
table non_tcp { reads { ipv4.protocol : exact; } actions { nop; block; }
                default_action : block(4); size : 16; }

action fix_ttl() { subtract_from_field(ipv4.ttl, 1); }
table ttl_dec { actions { fix_ttl; } default_action : fix_ttl(); }

control ingress {
    apply(zone_map) {
        hit {
            apply(zone_meter);
            if (fw.color == 2) {
                apply(red_drop);
            } else {
                if (valid(tcp)) {
                    apply(flow_lookup);
                    if (fw.inside == 1) {
                        apply(inside_track);
                    } else {
                        if (fw.budget == 0 and fw.state == 2) {
                            apply(budget_exhausted);
                        } else {
                            apply(outside_check) {
                                admit_reply { apply(ttl_dec); }
                                admit_synack { apply(ttl_dec); }
                            }
                        }
                    }
                } else {
                    if (valid(ipv4)) {
                        apply(non_tcp);
                    }
                }
            }
        }
        miss {
        }
    }
}

control egress {
}
