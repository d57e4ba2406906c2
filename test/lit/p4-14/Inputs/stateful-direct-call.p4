header_type h_t { fields { f : 8; c : 2; } }
header h_t h;
parser start { extract(h); return ingress; }
counter hits { type : packets; direct : t1; }
meter rate { type : bytes; direct : t2; result : h.c; }
counter by_index { type : packets; instance_count : 4; }
action tally() { count(by_index, 1); count(hits, 0); }
action police() { execute_meter(rate, 0, h.c); }
table t1 { reads { h.f : exact; } actions { tally; } }
table t2 { reads { h.f : exact; } actions { police; } }
control ingress { apply(t1); apply(t2); }
