header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
header h_t st[2];
parser start { extract(h); return ingress; }
action a1() { modify_field(h.a, st[h.b + 1].a); }
table t { reads { st[h.a].b : exact; } actions { a1; } }
control ingress { if (st[h.b].a == 1) { apply(t); } }
