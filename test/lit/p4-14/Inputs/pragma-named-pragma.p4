header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
@pragma pragma x
action a1() { modify_field(h.a, 1); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
