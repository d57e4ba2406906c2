// A guard in P4_14 for the CARP (Common Address Redundancy Protocol)
// advertisements of a firewall cluster: CARP shares IP protocol 112 with
// VRRP and sends version 2, type 1 advertisements to 224.0.0.18 with a
// virtual host id, a skew, the demotion counter, the base interval and an
// HMAC of the shared secret. Advertisements must come with TTL 255 from
// a cluster member known for their vhid; others are dropped, so that a
// host on the segment cannot take the virtual addresses over by
// advertising a lower skew. Accepted advertisements go to the CARP daemon
// (port 64). The lowest skew seen for each vhid is kept in a register, and
// advertisements are counted by vhid; VRRP and other traffic is
// forwarded by destination MAC.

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

header_type carp_t {
    fields {
        version : 4;
        carpType : 4;
        vhid : 8;
        advskew : 8;
        authlen : 8;
        demotion : 8;
        advbase : 8;
        cksum : 16;
        counter : 64;
    }
}

header_type carp_metadata_t {
    fields {
        member : 1;
        lowest : 8;
    }
}

header ethernet_t ethernet;
header ipv4_t ipv4;
header carp_t carp;
metadata carp_metadata_t carp_meta;

parser start {
    extract(ethernet);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv4 {
    extract(ipv4);
    return select(latest.ihl, latest.fragOffset, latest.protocol, latest.dstAddr) {
        0xa00070e0000012 : parse_carp_or_vrrp;
        default : ingress;
    }
}

// VRRP's version is 2 or 3 too; CARP's authentication length of 7 words
// tells them apart.
parser parse_carp_or_vrrp {
    return select(current(0, 8), current(24, 8)) {
        0x2107 : parse_carp;
        default : ingress;
    }
}

parser parse_carp {
    extract(carp);
    return ingress;
}

counter advertisements {
    type : packets;
    instance_count : 256;
}

register lowest_skew {
    width : 8;
    instance_count : 256;
}

action cluster_member() {
    modify_field(carp_meta.member, 1);
}

action to_daemon() {
    count(advertisements, carp.vhid);
    modify_field(standard_metadata.egress_spec, 64);
}

action read_lowest() {
    register_read(carp_meta.lowest, lowest_skew, carp.vhid);
}

action note_skew() {
    register_write(lowest_skew, carp.vhid, carp.advskew);
}

action discard() {
    drop();
}

action forward(port) {
    modify_field(standard_metadata.egress_spec, port);
}

table members {
    reads {
        carp.vhid : exact;
        ipv4.srcAddr : exact;
    }
    actions {
        cluster_member;
    }
    size : 512;
}

table accept_advert {
    actions {
        to_daemon;
    }
    size : 1;
}

table skew_read {
    actions {
        read_lowest;
    }
    size : 1;
}

table skew_write {
    actions {
        note_skew;
    }
    size : 1;
}

table refuse_advert {
    actions {
        discard;
    }
    size : 1;
}

table l2_forward {
    reads {
        ethernet.dstAddr : exact;
    }
    actions {
        forward;
        discard;
    }
    size : 1024;
}

control ingress {
    if (valid(carp)) {
        if (ipv4.ttl == 255) {
            apply(members);
        }
        if (carp_meta.member == 1) {
            apply(skew_read);
            // Unset cells read 0: the first skew of a vhid is kept too.
            if (carp_meta.lowest == 0 or carp.advskew < carp_meta.lowest) {
                apply(skew_write);
            }
            apply(accept_advert);
        } else {
            apply(refuse_advert);
        }
    } else {
        apply(l2_forward);
    }
}

control egress {
}
