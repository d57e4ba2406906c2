header_type h_t { fields { a : 8; b : 16; c : 32; i : 8 (signed); j : 16 (signed); } }
header h_t h;
parser start { extract(h); return ingress; }
action deep(p) { modify_field(h.c, p); }
action middle(v) { deep(v); modify_field(h.b, v); }
action wide() { middle(0x12345); }
action negative() { middle(-1); }
action fits() { middle(7); }
action signed_deep(p) { modify_field(h.j, p); }
action signed_middle(v) { signed_deep(v); modify_field(h.i, v); }
action signed_wide() { signed_middle(-300); }
table t { reads { h.a : exact; } actions { wide; negative; fits; signed_wide; } }
control ingress { apply(t); }
