header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { no_op(); }
table t1 { reads { h.a mask 0 : ternary; h.b : exact; } actions { a1; } }
control ingress { apply(t1); }
