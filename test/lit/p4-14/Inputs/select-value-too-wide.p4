// Select values with bits beyond the key.
header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
header h_t h2;
parser start {
    extract(h);
    return select(latest.a) {
        0x1ff : parse_h2;
        0x1fe mask 0xff : parse_h2;
        default : pair;
    }
}
parser pair { return select(h.a, h.b) { 0x1ffff : parse_h2; default : ingress; } }
parser parse_h2 { extract(h2); return ingress; }
action a1() { no_op(); }
table t { actions { a1; } }
control ingress { apply(t); }
