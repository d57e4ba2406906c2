// ARP and IPv6 neighbour-discovery proxy of an access switch, in P4_14.
// Requests for addresses the control plane proxies (gateways, anycast
// service addresses, hosts behind a port that blocks broadcasts) are turned
// into replies in place and sent back out of the port they came in on:
// ARP requests become ARP replies, neighbour solicitations become
// neighbour advertisements with a target link-layer option and a new
// ICMPv6 checksum. Proxy replies are policed per port with a signed credit
// that runs into debt under a flood and is earned back by ordinary traffic.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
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
        sha : 48;
        spa : 32;
        tha : 48;
        tpa : 32;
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

header_type icmpv6_t {
    fields {
        type_ : 8;
        code : 8;
        checksum : 16;
    }
}

header_type nd_t {
    fields {
        router : 1;
        solicited : 1;
        override : 1;
        reserved : 29;
        target : 128;
    }
}

header_type nd_option_t {
    fields {
        type_ : 8;
        len : 8;
        lladdr : 48;
    }
}

header_type proxy_metadata_t {
    fields {
        bd : 16;
        flood_grp : 16;
        tmp_ip : 32;
        credit : 8 (signed, saturating);
        pad16 : 16;
        pad24 : 24;
        answered : 1;
        arp_ok : 1;
    }
}

header_type intrinsic_metadata_t {
    fields {
        mcast_grp : 16;
    }
}

header ethernet_t ethernet;
header arp_t arp;
header ipv6_t ipv6;
header icmpv6_t icmpv6;
header nd_t nd;
header nd_option_t nd_opt;
metadata proxy_metadata_t pm;
metadata intrinsic_metadata_t intrinsic_metadata;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0806 : parse_arp;
        0x86dd : parse_ipv6;
        default : ingress;
    }
}

parser parse_arp {
    extract(arp);
    // Ethernet and IPv4 only, in one 48-bit word: htype, ptype, hlen, plen.
    return select(latest.htype, latest.ptype, latest.hlen, latest.plen) {
        0x000108000604 : arp_ethernet_ipv4;
        default : ingress;
    }
}

parser arp_ethernet_ipv4 {
    set_metadata(pm.arp_ok, 1);
    return ingress;
}

parser parse_ipv6 {
    extract(ipv6);
    return select(latest.nextHdr, latest.hopLimit) {
        0x3aff : parse_icmpv6;
        default : ingress;
    }
}

parser parse_icmpv6 {
    extract(icmpv6);
    return select(latest.type_, latest.code) {
        0x8700 : parse_nd;
        0x8800 : parse_nd;
        default : ingress;
    }
}

parser parse_nd {
    extract(nd);
    return select(current(0, 16)) {
        0x0101 : parse_nd_option;
        default : ingress;
    }
}

parser parse_nd_option {
    extract(nd_opt);
    return ingress;
}

// The ICMPv6 checksum covers a pseudo header: both addresses, the 32-bit
// upper-layer length and the next header, zero-padded to 32 bits.
field_list icmpv6_pseudo {
    ipv6.srcAddr;
    ipv6.dstAddr;
    pm.pad16;
    ipv6.payloadLen;
    pm.pad24;
    ipv6.nextHdr;
}

field_list icmpv6_message {
    icmpv6_pseudo;
    icmpv6.type_;
    icmpv6.code;
    nd;
    nd_opt;
    payload;
}

field_list_calculation icmpv6_checksum {
    input {
        icmpv6_message;
    }
    algorithm : csum16;
    output_width : 16;
}

calculated_field icmpv6.checksum {
    verify icmpv6_checksum if (valid(nd));
    update icmpv6_checksum if (valid(nd_opt));
}

register reply_credit {
    width : 8;
    instance_count : 64;
    attributes : signed;
}

counter arp_seen {
    type : packets;
    instance_count : 64;
}

counter arp_replies {
    type : packets_and_bytes;
    direct : arp_proxy;
}

counter nd_replies {
    type : packets;
    direct : nd_proxy;
}

action nop() {
    no_op();
}

action drop_frame() {
    drop();
}

action set_bd(bd, flood_grp) {
    modify_field(pm.bd, bd);
    modify_field(pm.flood_grp, flood_grp);
    count(arp_seen, standard_metadata.ingress_port);
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

action flood() {
    modify_field(intrinsic_metadata.mcast_grp, pm.flood_grp);
}

// Request into reply, field by field: the order matters, each step reads
// what the one before it left.
action arp_reply(mac) {
    modify_field(pm.tmp_ip, arp.spa);
    modify_field(arp.spa, arp.tpa);
    modify_field(arp.tpa, pm.tmp_ip);
    modify_field(arp.tha, arp.sha);
    modify_field(arp.sha, mac);
    modify_field(arp.oper, 2);
    modify_field(ethernet.dstAddr, ethernet.srcAddr);
    modify_field(ethernet.srcAddr, mac);
    modify_field(standard_metadata.egress_spec, standard_metadata.ingress_port);
    modify_field(pm.answered, 1);
    subtract_from_field(pm.credit, 1);
}

action nd_advert(mac, is_router) {
    modify_field(icmpv6.type_, 136);
    modify_field(nd.router, is_router);
    modify_field(nd.solicited, 1);
    modify_field(nd.override, 1);
    modify_field(nd_opt.type_, 2);
    modify_field(nd_opt.lladdr, mac);
    modify_field(ipv6.dstAddr, ipv6.srcAddr);
    modify_field(ipv6.srcAddr, nd.target);
    modify_field(ipv6.hopLimit, 255);
    modify_field(ethernet.dstAddr, ethernet.srcAddr);
    modify_field(ethernet.srcAddr, mac);
    modify_field(standard_metadata.egress_spec, standard_metadata.ingress_port);
    modify_field(pm.answered, 1);
    subtract_from_field(pm.credit, 1);
}

// A duplicate-address probe comes from the unspecified address: its
// answer goes to all nodes, not solicited.
action nd_to_all_nodes() {
    modify_field(ipv6.dstAddr, 0xff020000000000000000000000000001);
    modify_field(ethernet.dstAddr, 0x333300000001);
    modify_field(nd.solicited, 0);
}

// A solicitation without a source link-layer option (always so for a
// duplicate-address probe) gets the target option added behind the target.
action nd_add_option() {
    add_header(nd_opt);
    modify_field(nd_opt.type_, 2);
    modify_field(nd_opt.len, 1);
    modify_field(nd_opt.lladdr, ethernet.srcAddr);
    add_to_field(ipv6.payloadLen, 8);
}

action read_credit() {
    register_read(pm.credit, reply_credit, standard_metadata.ingress_port);
}

action save_credit() {
    register_write(reply_credit, standard_metadata.ingress_port, pm.credit);
}

action refill_credit(amount) {
    add_to_field(pm.credit, amount);
    register_write(reply_credit, standard_metadata.ingress_port, pm.credit);
}

table port_bd {
    reads {
        standard_metadata.ingress_port : exact;
    }
    actions {
        set_bd;
        drop_frame;
    }
    size : 1024;
}

table credit_in {
    actions {
        read_credit;
    }
    default_action : read_credit();
    size : 1;
}

// Credit is earned back one frame at a time by ordinary traffic of the
// port, up to the limit the control plane sets by the ranges here.
table credit_refill {
    reads {
        pm.answered : exact;
        pm.credit : range;
    }
    actions {
        refill_credit;
        save_credit;
    }
    size : 4;
}

table arp_proxy {
    reads {
        pm.bd : exact;
        arp.tpa : exact;
    }
    actions {
        arp_reply;
        nop;
    }
    size : 8192;
}

table nd_proxy {
    reads {
        pm.bd : exact;
        nd.target : exact;
    }
    actions {
        nd_advert;
        nop;
    }
    size : 8192;
}

table nd_option_add {
    actions {
        nd_add_option;
    }
    default_action : nd_add_option();
    size : 1;
}

table nd_dad {
    actions {
        nd_to_all_nodes;
    }
    default_action : nd_to_all_nodes();
    size : 1;
}

table mac_table {
    reads {
        pm.bd : exact;
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        flood;
        drop_frame;
    }
    size : 16384;
}

table prune {
    reads {
        standard_metadata.egress_port : exact;
    }
    actions {
        drop_frame;
        nop;
    }
    default_action : drop_frame();
    size : 64;
}

control answer_nd {
    if (icmpv6.type_ == 135 and pm.credit > 0) {
        apply(nd_proxy) {
            nd_advert {
                if (not valid(nd_opt)) {
                    apply(nd_option_add);
                }
                if (ipv6.dstAddr == 0) {
                    apply(nd_dad);
                }
            }
        }
    }
}

control ingress {
    apply(port_bd);
    apply(credit_in);
    if (pm.arp_ok == 1 and arp.oper == 1 and pm.credit > 0) {
        apply(arp_proxy);
    } else if (valid(nd)) {
        answer_nd();
    }
    if (pm.answered == 0) {
        apply(mac_table);
    }
    apply(credit_refill);
}

control egress {
    // A flooded copy does not go back to the port it came from.
    if (standard_metadata.egress_port == standard_metadata.ingress_port and
        standard_metadata.instance_type == 5) {
        apply(prune);
    }
}
