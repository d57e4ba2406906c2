header_type h_t { fields { a : 8; c : 4; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { modify_field(h.a, 1); }
table t { actions { a1; } }
control ingress { if ((1 << h.c) == 64) { apply(t); } }
