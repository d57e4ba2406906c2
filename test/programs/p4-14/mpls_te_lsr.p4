// A label switching router of an MPLS traffic-engineering core, in P4_14:
// the top label of up to three decides. A transit label is swapped for
// the next hop's (with the TTL counted down and, for a fast-reroute
// bypass, a second label pushed on top); the last hop before the tail
// pops the label (penultimate-hop popping). When it pops the bottom
// label of an LSP set up in the uniform model, the TTL the packet had in
// the core goes on into its IPv4 header, so that traceroute sees the
// core's hops; in the pipe model the IPv4 TTL is left as the ingress
// router set it. A label TTL that would reach zero sends the packet to
// the control plane (port 64) for the ICMP time-exceeded; unknown labels
// are dropped. Packets are counted per LSP.

header_type ethernet_t {
    fields {
        dstAddr : 48;
        srcAddr : 48;
        etherType : 16;
    }
}

header_type mpls_t {
    fields {
        label : 20;
        tc : 3;
        bos : 1;
        ttl : 8;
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

header_type lsr_metadata_t {
    fields {
        ttl : 8;
        uniform : 1;
    }
}

header ethernet_t ethernet;
header mpls_t mpls[3];
header ipv4_t ipv4;
metadata lsr_metadata_t lsr;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x8847 : parse_mpls;
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_mpls {
    extract(mpls[next]);
    return select(latest.bos) {
        0 : parse_mpls;
        1 : parse_payload;
    }
}

parser parse_payload {
    return select(current(0, 4)) {
        4 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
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
    update ipv4_checksum if (valid(ipv4));
}

counter lsp_packets {
    type : packets;
    instance_count : 1024;
}

action swap(label, lsp, port, dmac) {
    modify_field(mpls[0].label, label);
    subtract_from_field(mpls[0].ttl, 1);
    count(lsp_packets, lsp);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.srcAddr, ethernet.dstAddr);
    modify_field(ethernet.dstAddr, dmac);
}

// The bypass tunnel's label goes on top of the swapped one.
action swap_to_bypass(label, bypass, lsp, port, dmac) {
    swap(label, lsp, port, dmac);
    push(mpls, 1);
    modify_field(mpls[0].label, bypass);
    modify_field(mpls[0].tc, mpls[1].tc);
    modify_field(mpls[0].bos, 0);
    modify_field(mpls[0].ttl, mpls[1].ttl);
}

action php(lsp, port, dmac, uniform) {
    modify_field(lsr.ttl, mpls[0].ttl);
    subtract_from_field(lsr.ttl, 1);
    modify_field(lsr.uniform, uniform);
    pop(mpls, 1);
    count(lsp_packets, lsp);
    modify_field(standard_metadata.egress_spec, port);
    modify_field(ethernet.srcAddr, ethernet.dstAddr);
    modify_field(ethernet.dstAddr, dmac);
}

action unknown_label() {
    drop();
}

action ttl_expired() {
    modify_field(standard_metadata.egress_spec, 64);
}

action propagate_ttl() {
    modify_field(ipv4.ttl, lsr.ttl);
}

action end_of_lsp() {
    modify_field(ethernet.etherType, 0x0800);
}

table labels {
    reads {
        mpls[0].label : exact;
    }
    actions {
        swap;
        swap_to_bypass;
        php;
        unknown_label;
    }
    size : 4096;
}

table expired {
    actions {
        ttl_expired;
    }
    size : 1;
}

table uniform_ttl {
    actions {
        propagate_ttl;
    }
    size : 1;
}

table last_label {
    actions {
        end_of_lsp;
    }
    size : 1;
}

control ingress {
    if (valid(mpls[0])) {
        if (mpls[0].ttl <= 1) {
            apply(expired);
        } else {
            apply(labels) {
                php {
                    if (not valid(mpls[0])) {
                        apply(last_label);
                        // The core's TTL, unless the ingress set a lower one.
                        if (valid(ipv4) and lsr.uniform == 1 and lsr.ttl < ipv4.ttl) {
                            apply(uniform_ttl);
                        }
                    }
                }
            }
        }
    }
}

control egress {
}
