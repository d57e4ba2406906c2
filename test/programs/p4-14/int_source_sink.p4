// In-band network telemetry (INT) edge node (P4_14): source for flows entering
// the fabric, sink for flows leaving it. INT rides over UDP on destination
// ports listed in a parser value set. The source inserts a shim, an INT header
// and its own hop; the sink strips the hop stack, restores the UDP port and
// clones the packet to the collector session; egress turns the clone into a
// truncated report (own hop copied into the report header), mirrored once
// more egress-to-egress, or recirculated. Sink entries may resubmit a packet
// once, keeping the flag. Stacks deeper than MAX_HOPS stop the parser.

#define INT_PORT_DEFAULT 4790
#define MAX_HOPS 6

header_type ethernet_t { fields { dstAddr : 48; srcAddr : 48; etherType : 16; } }

header_type ipv4_t {
    fields {
        version : 4; ihl : 4; dscp : 6; ecn : 2; totalLen : 16;
        identification : 16; flags : 3; fragOffset : 13;
        ttl : 8; protocol : 8; hdrChecksum : 16;
        srcAddr : 32;
        dstAddr : 32;
    }
}

header_type udp_t { fields { srcPort : 16; dstPort : 16; length_ : 16; checksum : 16; } }

// INT over UDP: shim (length in 4-byte words, low byte of the original port).
header_type int_shim_t { fields { int_type : 8; rsvd : 8; len : 8; orig_dport_lo : 8; } }

header_type int_header_t {
    fields {
        ver : 4; rep : 2; c : 1; e : 1; rsvd1 : 8;
        hop_ml : 8;
        remaining_hop_cnt : 8;
        instruction_mask : 16;
        rsvd2 : 16;
    }
}

header_type int_hop_t { fields { bos : 1; switch_id : 31; hop_latency : 32; } }

header_type int_report_t { fields { ver : 4; len : 4; hw_id : 8; rsvd : 16; seq_no : 32; } }

header_type int_meta_t {
    fields {
        role : 2; sampled : 1; resubmitted : 1; recirculated : 1;
        flow_hash : 16;
        hop_count : 8;
        int_len : 16;
        report_session : 10;
        orig_dport : 16;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header int_shim_t int_shim;
header int_header_t int_header;
header int_hop_t int_hop[MAX_HOPS];
header int_report_t int_report_hdr;
header int_hop_t report_hop;
metadata int_meta_t int_meta;

@pragma parser_value_set_size 8
parser_value_set int_udp_ports;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        0x88b5 : parse_report;
        default : ingress;
    }
}

// Reports coming back from the recirculation port.
parser parse_report {
    extract(int_report_hdr);
    extract(report_hop);
    return ingress;
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        0x000011 : parse_udp;
        default : ingress;
    }
}

parser parse_udp {
    extract(udp);
    return select(latest.dstPort) {
        int_udp_ports : parse_int_shim;
        INT_PORT_DEFAULT : parse_int_shim;
        default : ingress;
    }
}

parser parse_int_shim {
    extract(int_shim);
    return select(current(0, 4)) {
        1 : parse_int_header;
        2 : parse_int_header;
        default : ingress;
    }
}

parser parse_int_header {
    extract(int_header);
    set_metadata(int_meta.hop_count, latest.hop_ml);
    return select(latest.remaining_hop_cnt) {
        0 : ingress;
        default : parse_int_hop;
    }
}

parser parse_int_hop {
    extract(int_hop[next]);
    return select(latest.bos) {
        0 : parse_int_hop;
        default : ingress;
    }
}

// ---------------------------------------------------------------- ingress

field_list flow_fields {
    ipv4.srcAddr;
    ipv4.dstAddr;
    ipv4.protocol;
    udp.srcPort;
    udp.dstPort;
}

field_list_calculation flow_hash_calc {
    input { flow_fields; }
    algorithm : crc16;
    output_width : 16;
}

field_list report_fields {
    int_meta.role;
    int_meta.hop_count;
    int_meta.orig_dport;
    standard_metadata.ingress_port;
}

field_list resubmit_fields { int_meta.resubmitted; int_meta.flow_hash; }

action _nop() { }

action _drop() { drop(); }

action set_role(role, session) {
    modify_field(int_meta.role, role);
    modify_field(int_meta.report_session, session);
    modify_field_with_hash_based_offset(int_meta.flow_hash, 0, flow_hash_calc, 65536);
}

table int_role {
    reads {
        standard_metadata.ingress_port : exact;
        ipv4 : valid;
    }
    actions { set_role; _nop; }
    default_action : _nop();
    min_size : 64;
    max_size : 512;
}

action int_source(switch_id, mask) {
    add_header(int_shim);
    modify_field(int_shim.int_type, 1);
    modify_field(int_shim.len, 5);
    modify_field(int_shim.orig_dport_lo, udp.dstPort, 0xff);
    add_header(int_header);
    modify_field(int_header.ver, 1);
    modify_field(int_header.remaining_hop_cnt, MAX_HOPS - 1);
    modify_field(int_header.hop_ml, 1);
    modify_field(int_header.instruction_mask, mask, 0xc000);
    push(int_hop, 1);
    modify_field(int_hop[0].bos, 1);
    modify_field(int_hop[0].switch_id, switch_id);
    modify_field(int_hop[0].hop_latency, 0);
    modify_field(udp.dstPort, INT_PORT_DEFAULT);
    add_to_field(udp.length_, 20);
    add_to_field(ipv4.totalLen, 20);
    modify_field(int_meta.sampled, 1);
}

table int_source_watch {
    reads {
        ipv4.dstAddr : lpm;
        ipv4.protocol : ternary;
        udp.dstPort : range;
        int_meta.flow_hash : ternary;
    }
    actions { int_source; _nop; }
    default_action : _nop();
    size : 1024;
    support_timeout : true;
}

action int_sink(session) {
    modify_field(int_meta.orig_dport, int_shim.orig_dport_lo);
    modify_field(udp.dstPort, int_meta.orig_dport, 0x00ff);
    shift_left(int_meta.int_len, int_shim.len, 2);
    subtract_from_field(udp.length_, int_meta.int_len);
    subtract_from_field(ipv4.totalLen, int_meta.int_len);
    clone_ingress_pkt_to_egress(session, report_fields);
    pop(int_hop, MAX_HOPS);
    remove_header(int_header);
    remove_header(int_shim);
}

action int_sink_resubmit() {
    modify_field(int_meta.resubmitted, 1);
    resubmit(resubmit_fields);
}

action_profile sink_actions {
    actions { int_sink; int_sink_resubmit; _drop; }
    size : 128;
}

table int_sink_table {
    reads {
        int_header : valid;
        int_header.remaining_hop_cnt : exact;
        int_meta.resubmitted : exact;
    }
    action_profile : sink_actions;
    size : 64;
}

action forward(port) { modify_field(standard_metadata.egress_spec, port); }

table ipv4_forward {
    reads { ipv4.dstAddr : lpm; }
    actions { forward; _drop; }
    size : 4096;
}

control ingress {
    if (valid(ipv4)) {
        apply(int_role);
        if (int_meta.role == 1 and not valid(int_shim)) {
            apply(int_source_watch);
        } else if (int_meta.role == 2) {
            apply(int_sink_table);
        }
        apply(ipv4_forward);
    }
}

// ----------------------------------------------------------------- egress

field_list mirror_fields { int_meta.report_session; int_meta.recirculated; }

action build_report(collector_mac, hw_id, report_len) {
    modify_field(ethernet.dstAddr, collector_mac);
    add_header(int_report_hdr);
    modify_field(int_report_hdr.ver, 1);
    modify_field(int_report_hdr.len, 2);
    modify_field(int_report_hdr.hw_id, hw_id);
    add_header(report_hop);
    copy_header(report_hop, int_hop[0]);
    modify_field(ethernet.etherType, 0x88b5);
    truncate(report_len);
    clone_egress_pkt_to_egress(int_meta.report_session, mirror_fields);
}

action recirculate_report() {
    modify_field(int_meta.recirculated, 1);
    recirculate(mirror_fields);
}

table int_report {
    reads {
        standard_metadata.instance_type : exact;
        int_meta.recirculated : exact;
    }
    actions { build_report; recirculate_report; _nop; }
    default_action : _nop();
    size : 8;
}

control egress {
    if (standard_metadata.instance_type != 0) { apply(int_report); }
}
