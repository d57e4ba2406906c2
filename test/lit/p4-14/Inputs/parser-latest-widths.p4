header_type ipv4_t { fields { version : 4; ihl : 4; tos : 8; len : 16; } }
header_type tag_t { fields { v : 8; more : 8; } }
header_type meta_t { fields { f8 : 8; f16 : 16; } }
header ipv4_t ipv4;
header tag_t tags[2];
metadata meta_t m;
parser start {
    extract(ipv4);
    set_metadata(m.f8, latest.ihl - 5);
    set_metadata(m.f16, current(0, 8) + 1);
    return parse_tag;
}
parser parse_tag {
    extract(tags[next]);
    set_metadata(m.f16, latest.v + 1);
    return select(latest.more) { 0 : ingress; default : parse_tag; }
}
control ingress { }
