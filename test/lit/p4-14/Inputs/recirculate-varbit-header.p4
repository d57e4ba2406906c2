header_type h_t { fields { len : 8; v : *; } length : len; max_length : 16; }
header h_t h;
field_list fl { h; }
action a() { recirculate(fl); }
table t { actions { a; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
