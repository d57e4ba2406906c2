// The default case written first, before labels that share a block.
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { modify_field(h.f, 1); }
action a2() { modify_field(h.f, 2); }
action a3() { modify_field(h.f, 3); }
table t { reads { h.f : exact; } actions { a1; a2; a3; } }
table u { actions { a2; } }
table v { actions { a2; } }
control ingress { apply(t) { default { apply(v); } a1, a3 { apply(u); } } }
