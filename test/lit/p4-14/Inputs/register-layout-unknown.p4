// A register whose layout names no type.
header_type h_t { fields { a : 8; b : 16; } }
header h_t h;
register r { layout : nosuch_t; instance_count : 4; }
parser start { extract(h); return ingress; }
action a() { register_write(r, 0, h.a); }
table t { actions { a; } }
control ingress { apply(t); }
