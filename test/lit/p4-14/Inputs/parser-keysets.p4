header_type ethernet_t { fields { dstAddr : 48; srcAddr : 48; etherType : 16; } }
header_type ipv4_t { fields { version : 4; ihl : 4; protocol : 8; } }
header_type ipv6_t { fields { version : 4; nextHdr : 8; } }
header_type meta_t { fields { x : 8; } }
header ethernet_t ethernet;
header ipv4_t ipv4;
header ipv6_t ipv6;
metadata meta_t m;

@pragma parser_value_set_size 8
parser_value_set tunnel_types;
parser_value_set unsized;

parser start {
    extract(ethernet);
    set_metadata(m.x, 1);
    return select(latest.etherType) {
        0x0800 : parse_ipv4;
        0x86dd : parse_ipv6;
        tunnel_types : parse_ipv4;
        0x8100 mask 0xefff : parse_ipv4;
        default : ingress;
    }
}

parser parse_ipv6 { extract(ipv6); return ingress; }

parser parse_ipv4 {
    extract(ipv4);
    return select(ipv4.version, ipv4.protocol) {
        0x406 : ingress;
        0x611 mask 0xfff : ingress;
        unsized : ingress;
        default : ingress;
    }
}

control ingress { }
