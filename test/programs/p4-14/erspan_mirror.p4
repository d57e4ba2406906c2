// An ERSPAN mirroring switch in P4_14. A ternary ACL on the L2, L3 and L4
// fields picks the packets to mirror and the mirror session; the packet is
// cloned from ingress to egress, with the session and the ACL rule's id
// kept in metadata for the copy. In egress the copy (told apart from the
// original by its instance type) is truncated to the session's snap
// length and encapsulated in an outer Ethernet, IPv4 and GRE header with
// an ERSPAN type II header, towards the analyser the control plane set for
// the session; its VLAN is kept in the ERSPAN header, and the COS bits
// are copied from the VLAN priority with a masked write. The original is
// bridged on a MAC table with a range match on the VLAN for the default
// flood domain. Counters count mirrored copies per session. The switch is
// also a remote analyser point: ERSPAN traffic from other switches comes in
// on ports of a parser value set, is decapsulated and sent to the local
// analyser port of its session.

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

header_type l4_ports_t {
    fields {
        srcPort : 16;
        dstPort : 16;
    }
}

header_type gre_t {
    fields {
        C : 1;
        R : 1;
        K : 1;
        S : 1;
        s : 1;
        recurse : 3;
        flags : 5;
        ver : 3;
        proto : 16;
    }
}

header_type erspan_t2_t {
    fields {
        version : 4;
        vlan : 12;
        cos : 3;
        en : 2;
        t : 1;
        session_id : 10;
        reserved : 12;
        index : 20;
    }
}

header_type mirror_metadata_t {
    fields {
        session : 10;
        rule_id : 20;
        vid : 12;
    }
}

header ethernet_t outer_ethernet;
header ipv4_t outer_ipv4;
header gre_t gre;
header erspan_t2_t erspan;
header ethernet_t ethernet;
header vlan_tag_t vlan_tag;
header ipv4_t ipv4;
header l4_ports_t l4;
metadata mirror_metadata_t mirror_md;

@pragma parser_value_set_size 8
parser_value_set erspan_ports;

parser start {
    return select(standard_metadata.ingress_port) {
        erspan_ports : parse_outer_ethernet;
        default : parse_ethernet;
    }
}

parser parse_outer_ethernet {
    extract(outer_ethernet);
    return select(latest.etherType) {
        0x0800 : parse_outer_ipv4;
        default : ingress;
    }
}

parser parse_outer_ipv4 {
    extract(outer_ipv4);
    return select(latest.ihl, latest.protocol) {
        0x52f : parse_gre;
        default : ingress;
    }
}

parser parse_gre {
    extract(gre);
    return select(latest.C, latest.R, latest.K, latest.S, latest.s, latest.recurse,
                  latest.flags, latest.ver, latest.proto) {
        0x100088be : parse_erspan;
        default : ingress;
    }
}

parser parse_erspan {
    extract(erspan);
    return parse_ethernet;
}

parser parse_ethernet {
    extract(ethernet);
    return select(latest.etherType) {
        0x8100 : parse_vlan;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_vlan {
    extract(vlan_tag);
    set_metadata(mirror_md.vid, latest.vid);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.fragOffset, latest.protocol) {
        0x0006 mask 0x1fffff : parse_l4;
        0x0011 mask 0x1fffff : parse_l4;
        default : ingress;
    }
}

parser parse_l4 {
    extract(l4);
    return ingress;
}

field_list mirror_info {
    mirror_md.session;
    mirror_md.rule_id;
    mirror_md.vid;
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
    update outer_ipv4_checksum if (valid(outer_ipv4));
}

counter mirrored_copies {
    type : packets_and_bytes;
    instance_count : 1024;
}

action nop() {
    no_op();
}

action _drop() {
    drop();
}

action mirror(session, rule_id) {
    modify_field(mirror_md.session, session);
    modify_field(mirror_md.rule_id, rule_id);
    clone_ingress_pkt_to_egress(session, mirror_info);
}

table mirror_acl {
    reads {
        standard_metadata.ingress_port : ternary;
        mirror_md.vid : ternary;
        ethernet.srcAddr : ternary;
        ipv4.srcAddr : ternary;
        ipv4.dstAddr : ternary;
        ipv4.protocol : ternary;
        l4.dstPort : range;
    }
    actions {
        mirror;
        nop;
    }
    default_action : nop();
    size : 512;
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table dmac {
    reads {
        mirror_md.vid : range;
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        _drop;
    }
    default_action : _drop();
    size : 4096;
}

action erspan_encap(smac, dmac_addr, sip, dip, snaplen) {
    truncate(snaplen);
    add_header(outer_ethernet);
    modify_field(outer_ethernet.srcAddr, smac);
    modify_field(outer_ethernet.dstAddr, dmac_addr);
    modify_field(outer_ethernet.etherType, 0x0800);
    add_header(outer_ipv4);
    modify_field(outer_ipv4.version, 4);
    modify_field(outer_ipv4.ihl, 5);
    modify_field(outer_ipv4.ttl, 64);
    modify_field(outer_ipv4.protocol, 47);
    modify_field(outer_ipv4.srcAddr, sip);
    modify_field(outer_ipv4.dstAddr, dip);
    modify_field(outer_ipv4.totalLen, standard_metadata.packet_length);
    add_to_field(outer_ipv4.totalLen, 36);
    add_header(gre);
    modify_field(gre.S, 1);
    modify_field(gre.proto, 0x88be);
    add_header(erspan);
    modify_field(erspan.version, 1);
    modify_field(erspan.vlan, mirror_md.vid);
    modify_field(erspan.session_id, mirror_md.session);
    modify_field(erspan.index, mirror_md.rule_id);
    modify_field(erspan.cos, vlan_tag.pcp, 0x7);
    count(mirrored_copies, mirror_md.session);
}

table mirror_session {
    reads {
        mirror_md.session : exact;
    }
    actions {
        erspan_encap;
        _drop;
    }
    default_action : _drop();
    size : 1024;
}

action decap_to_analyser(port) {
    remove_header(outer_ethernet);
    remove_header(outer_ipv4);
    remove_header(gre);
    remove_header(erspan);
    modify_field(standard_metadata.egress_spec, port);
}

table remote_session {
    reads {
        outer_ipv4.dstAddr : exact;
        erspan.session_id : exact;
    }
    actions {
        decap_to_analyser;
        _drop;
    }
    default_action : _drop();
    size : 256;
}

control ingress {
    if (valid(erspan)) {
        apply(remote_session);
    } else {
        apply(mirror_acl);
        apply(dmac);
    }
}

control egress {
    if (standard_metadata.instance_type == 1) {
        apply(mirror_session);
    }
}
