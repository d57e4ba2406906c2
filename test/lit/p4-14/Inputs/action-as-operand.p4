header_type h_t { fields { a : 8; } }
header h_t h;
action b() { no_op(); }
action a() { modify_field(h.a, b); }
table t { actions { a; b; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
