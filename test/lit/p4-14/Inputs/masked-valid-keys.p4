header_type h_t { fields { a : 8; } }
header h_t h;
header h_t g;
parser start { extract(h); extract(g); return ingress; }
action a1() { }
table t { reads { h.valid mask 1 : exact; g.valid mask 1 : exact; h.a mask 0xF0 : ternary; } actions { a1; } }
control ingress { apply(t); }
