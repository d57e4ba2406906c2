// A random value drawn into a header, which holds no number.
header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { modify_field_from_rng(h, 4); }
table t { actions { a1; } }
control ingress { apply(t); }
