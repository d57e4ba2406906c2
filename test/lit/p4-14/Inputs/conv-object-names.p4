header_type t { fields { f : 8; } }
header t h;
meter m2 { type : bytes; instance_count : 4; }
action a() { count(m2, 0); }
table t1 { actions { a; } }
control ingress { apply(t1); }
