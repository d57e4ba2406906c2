header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action default_action() { modify_field(h.a, 1); }
table t1 { reads { h.a : exact; } actions { default_action; } }
control ingress { apply(t1); }
