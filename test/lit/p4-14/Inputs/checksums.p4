// Checksums verified after the parser and computed before the deparser.
header_type ethernet_t { fields { dst : 48; src : 48; etherType : 16; } }
header_type ipv4_t {
    fields {
        versionIhl : 8; diffserv : 8; totalLen : 16; identification : 16;
        fragOffset : 16; ttl : 8; protocol : 8; hdrChecksum : 16;
        srcAddr : 32; dstAddr : 32;
    }
}
header_type udp_t { fields { srcPort : 16; dstPort : 16; len : 16; csum : 16; } }
header ethernet_t ethernet;
header ipv4_t ipv4;
header udp_t udp;

parser start {
    extract(ethernet);
    return select(latest.etherType) { 0x0800 : parse_ipv4; default : ingress; }
}
parser parse_ipv4 {
    extract(ipv4);
    return select(latest.protocol) { 17 : parse_udp; default : ingress; }
}
parser parse_udp { extract(udp); return ingress; }

field_list ipv4_fields {
    ipv4.versionIhl; ipv4.diffserv; ipv4.totalLen; ipv4.identification;
    ipv4.fragOffset; ipv4.ttl; ipv4.protocol; ipv4.srcAddr; ipv4.dstAddr;
}
field_list_calculation ipv4_csum {
    input { ipv4_fields; }
    algorithm : csum16;
    output_width : 16;
}
calculated_field ipv4.hdrChecksum {
    verify ipv4_csum if (valid(ipv4));
    update ipv4_csum if (valid(ipv4));
}

field_list pseudo_fields { ipv4.srcAddr; ipv4.dstAddr; ipv4.protocol; }
field_list udp_fields { udp.srcPort; udp.dstPort; udp.len; payload; }
@pragma calculated_field_update_location egress
field_list_calculation udp_csum {
    input { pseudo_fields; udp_fields; }
    algorithm : csum16_udp;
    output_width : 16;
}
calculated_field udp.csum { update udp_csum; }

action forward() { }
table t { actions { forward; } }
control ingress { apply(t); }
