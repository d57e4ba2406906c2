header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
meter mt { type : packets; direct : t1; }
action a1() { no_op(); }
table t1 { reads { h.a : exact; } actions { a1; } }
control ingress { apply(t1); }
