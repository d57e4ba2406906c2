header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { modify_field(h.b, 1); }
action a2() { modify_field(h.b, 2); }
table t { reads { h.a : exact; } actions { a1; a2; } }
table t1 { actions { a1; } default_action : a1; }
table t2 { actions { a2; } default_action : a2; }
control ingress {
    apply(t) { a1 { apply(t1); } a2, a1 { apply(t2); } }
    apply(t) { default { apply(t1); } default { apply(t2); } }
}
