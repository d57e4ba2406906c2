// Two direct counters, and two direct meters, bound to one table; the
// later name in the alphabet is written first.
header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
counter zc { type : packets; direct : t; }
counter ac { type : bytes; direct : t; }
meter zm { type : packets; direct : t; result : h.a; }
meter am { type : bytes; direct : t; result : h.b; }
action a1() { no_op(); }
table t { reads { h.a : exact; } actions { a1; } }
control ingress { apply(t); }
