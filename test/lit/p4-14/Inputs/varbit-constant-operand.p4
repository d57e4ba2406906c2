header_type h_t { fields { len : 8; t : *; } length : len; max_length : 16; }
header h_t h;
action a() { modify_field(h.t, 1); }
table t { actions { a; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
