header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { no_op(); }
table t1 { actions { a1; } }
control ingress { if (current(0, 8) == 1) { apply(t1); } }
