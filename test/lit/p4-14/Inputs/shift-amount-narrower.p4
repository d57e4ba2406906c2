header_type h_t { fields { s : 16 (signed); x : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a() { no_op(); }
table t { actions { a; } }
control ingress { if ((h.s << h.x) > 3) { apply(t); } }
