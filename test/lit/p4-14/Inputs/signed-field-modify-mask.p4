header_type h_t { fields { g : 8 (signed); } }
header h_t h;
action a() { modify_field(h.g, 1, 0xF0); }
table t { actions { a; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
