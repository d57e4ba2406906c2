header_type h_t { fields { a : 8; b : 32; } }
header h_t h;
counter s { type : packets; instance_count : 4; }
meter s { type : packets; instance_count : 4; }
register r { width : 32; instance_count : 4; }
meter r { type : bytes; instance_count : 4; }
parser start { extract(h); return ingress; }
action a1() { execute_meter(s, 1, h.a); count(s, 2); register_write(r, 1, h.b); execute_meter(r, 3, h.a); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
