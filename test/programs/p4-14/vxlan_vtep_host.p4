// A VXLAN tunnel endpoint on a hypervisor host's NIC (P4_14). Virtual
// machines send untagged IPv4 frames on host ports; the (port, source MAC)
// pair names the tenant's VNI. A frame for a VM behind another host is
// wrapped: the original Ethernet and IPv4 headers are copied into the
// inner headers and the outer Ethernet, IPv4, UDP and VXLAN headers are
// written in front (the UDP source port is a hash of the inner flow). A
// VXLAN frame from the underlay is checked against the local VTEP address,
// the inner headers are copied out to the outer position and the tunnel
// headers removed. Outer IPv4 and UDP checksums are recomputed.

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
header_type udp_t {
    fields { srcPort : 16; dstPort : 16; length_ : 16; checksum : 16; }
}
header_type vxlan_t {
    fields { flags : 8; reserved : 24; vni : 24; reserved2 : 8; }
}
header_type vtep_metadata_t {
    fields {
        vni : 24;
        remote_vtep : 32;
        local_vtep : 32;
        decapped : 1;
        l4_hash : 16;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;
header vxlan_t vxlan;
header ethernet_t inner_ethernet;
header ipv4_t inner_ipv4;
metadata vtep_metadata_t vtep;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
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
        4789 : parse_vxlan;
        default : ingress;
    }
}
parser parse_vxlan {
    extract(vxlan);
    extract(inner_ethernet);
    return select(latest.etherType) {
        0x0800 : parse_inner_ipv4;
        default : ingress;
    }
}
parser parse_inner_ipv4 {
    extract(inner_ipv4);
    return ingress;
}

field_list outer_ipv4_fields {
    ipv4.version; ipv4.ihl; ipv4.diffserv; ipv4.totalLen;
    ipv4.identification; ipv4.flags; ipv4.fragOffset;
    ipv4.ttl; ipv4.protocol; ipv4.srcAddr; ipv4.dstAddr;
}
field_list_calculation outer_ipv4_csum {
    input { outer_ipv4_fields; }
    algorithm : csum16;
    output_width : 16;
}
calculated_field ipv4.hdrChecksum {
    update outer_ipv4_csum if (valid(ipv4));
}

field_list outer_udp_fields {
    ipv4.srcAddr; ipv4.dstAddr; 8'0; ipv4.protocol; udp.length_;
    udp.srcPort; udp.dstPort; udp.length_;
    payload;
}
field_list_calculation outer_udp_csum {
    input { outer_udp_fields; }
    algorithm : csum16;
    output_width : 16;
}
calculated_field udp.checksum {
    update outer_udp_csum if (valid(vxlan));
}

field_list inner_flow {
    inner_ipv4.srcAddr; inner_ipv4.dstAddr; inner_ipv4.protocol;
    inner_ethernet.srcAddr;
}
field_list_calculation entropy {
    input { inner_flow; }
    algorithm : crc16;
    output_width : 16;
}

action _drop() { drop(); }
action nop() { }

// Host side: the VM's port and source MAC give its VNI.
action set_vni(vni) { modify_field(vtep.vni, vni); }
table vm_port { reads { standard_metadata.ingress_port : exact; ethernet.srcAddr : exact; }
                actions { set_vni; _drop; } default_action : _drop(); size : 1024; }

// Local delivery on the same host, or toward a remote VTEP.
action to_local_vm(port) { modify_field(standard_metadata.egress_spec, port); }
action to_remote(vtep_ip, local_ip, port) {
    modify_field(vtep.remote_vtep, vtep_ip);
    modify_field(vtep.local_vtep, local_ip);
    modify_field(standard_metadata.egress_spec, port);
}
table vni_fib { reads { vtep.vni : exact; ethernet.dstAddr : exact; }
                actions { to_local_vm; to_remote; _drop; } size : 4096; }

// Underlay side: accept tunnels addressed to this VTEP only.
action decap(port) {
    copy_header(ethernet, inner_ethernet);
    copy_header(ipv4, inner_ipv4);
    remove_header(inner_ethernet);
    remove_header(inner_ipv4);
    remove_header(udp);
    remove_header(vxlan);
    modify_field(vtep.decapped, 1);
    modify_field(standard_metadata.egress_spec, port);
}
table tunnel_term { reads { ipv4.dstAddr : exact; vxlan.vni : exact; inner_ethernet.dstAddr : exact; }
                    actions { decap; _drop; } default_action : _drop(); size : 4096; }

table bad_tunnel { actions { _drop; } default_action : _drop(); }

// Encapsulation, done in egress once the remote VTEP is known.
action encap(underlay_smac, underlay_dmac) {
    add_header(inner_ethernet);
    copy_header(inner_ethernet, ethernet);
    add_header(inner_ipv4);
    copy_header(inner_ipv4, ipv4);
    modify_field(ethernet.srcAddr, underlay_smac);
    modify_field(ethernet.dstAddr, underlay_dmac);
    modify_field(ethernet.etherType, 0x0800);
    modify_field(ipv4.version, 4);
    modify_field(ipv4.ihl, 5);
    // Keep the inner DSCP, clear ECN.
    modify_field(ipv4.diffserv, inner_ipv4.diffserv, 0xfc);
    modify_field(ipv4.diffserv, 0, 0x03);
    add_to_field(ipv4.totalLen, 50);
    modify_field(ipv4.identification, 0);
    modify_field(ipv4.flags, 2);
    modify_field(ipv4.fragOffset, 0);
    modify_field(ipv4.ttl, 64);
    modify_field(ipv4.protocol, 17);
    modify_field(ipv4.srcAddr, vtep.local_vtep);
    modify_field(ipv4.dstAddr, vtep.remote_vtep);
    add_header(udp);
    modify_field_with_hash_based_offset(udp.srcPort, 49152, entropy, 16384);
    modify_field(udp.dstPort, 4789);
    add(udp.length_, inner_ipv4.totalLen, 30);
    modify_field(udp.checksum, 0);
    add_header(vxlan);
    modify_field(vxlan.flags, 0x08, 0x08);
    modify_field(vxlan.reserved, 0);
    modify_field(vxlan.vni, vtep.vni);
    modify_field(vxlan.reserved2, 0);
}
table vtep_encap { reads { vtep.remote_vtep : exact; } actions { encap; _drop; } size : 1024; }

action rewrite_inner_ttl() { subtract_from_field(ipv4.ttl, 1); }
table ttl_fix { actions { rewrite_inner_ttl; } default_action : rewrite_inner_ttl(); }

counter vni_packets { type : packets_and_bytes; instance_count : 4096; }
action count_vni() { count(vni_packets, vtep.vni); }
table vni_stats { actions { count_vni; } default_action : count_vni(); }

control ingress {
    if (valid(vxlan)) {
        if (valid(inner_ipv4) and (vxlan.flags & 0x08) == 0x08) {
            apply(tunnel_term);
        } else {
            apply(bad_tunnel);
        }
    } else {
        apply(vm_port) {
            set_vni {
                apply(vni_fib);
                apply(vni_stats);
            }
        }
    }
}

control egress {
    if (vtep.remote_vtep != 0 and valid(ipv4)) {
        apply(vtep_encap);
    } else {
        if (vtep.decapped == 1 and valid(ipv4)) {
            apply(ttl_fix);
        }
    }
}
