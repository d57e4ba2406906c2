header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
blackbox_type bt { method m(); method m(); }
blackbox bt b1;
action a1() { b1.m(); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
