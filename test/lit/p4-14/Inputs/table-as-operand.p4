header_type h_t { fields { a : 8; } }
header h_t h;
action a() { modify_field(h.a, t); }
table t { actions { a; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
