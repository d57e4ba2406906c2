header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start {
    extract(h);
    return select(current(h.a, 8)) { 1 : ingress; default : ingress; }
}
action a1() { modify_field(h.b, 1); }
table t {
    reads { h.a mask h.b : ternary; h.valid mask h.a : ternary; }
    actions { a1; }
}
control ingress { apply(t); }
