header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
counter c { type : packets; direct : t; }
meter m { type : packets; direct : u; result : h.b; }
parser start { extract(h); return ingress; }
action act(c) { modify_field(h.a, c); }
action other(m) { modify_field(h.a, m); }
table t { reads { h.a : exact; } actions { act; } }
table u { reads { h.b : exact; } actions { other; } }
control ingress { apply(t); apply(u); }
