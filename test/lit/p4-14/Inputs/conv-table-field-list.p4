header_type t { fields { f : 8; } }
header t h;
action b() { resubmit(t1); }
table t1 { actions { b; } }
control ingress { apply(t1); }
