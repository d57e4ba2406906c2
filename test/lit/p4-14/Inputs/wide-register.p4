header_type h_t { fields { a : 8; } }
header h_t h;
register r { width : 4096; instance_count : 2; }
parser start { extract(h); return ingress; }
action a1() { register_write(r, 0, 1); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
