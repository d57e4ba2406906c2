header_type h_t { fields { a : 8; } }
header h_t st[2];
parser start { extract(st[next]); return ingress; }
field_list fl { st; }
action a1() { generate_digest(1, fl); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
