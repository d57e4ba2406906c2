header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { modify_field(h.a, 1); }
table t { reads { h.a mask 0 : exact; h.b mask 0x00 : ternary; } actions { a1; } }
control ingress { apply(t); }
