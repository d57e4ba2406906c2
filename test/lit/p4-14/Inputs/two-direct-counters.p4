// Two direct counters, and two direct meters, bound to one table.
header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
counter c1 { type : packets; direct : t; }
counter c2 { type : bytes; direct : t; }
meter m1 { type : packets; direct : t; result : h.a; }
meter m2 { type : bytes; direct : t; result : h.a; }
action a1() { no_op(); }
table t { reads { h.a : exact; } actions { a1; } }
control ingress { apply(t); }
