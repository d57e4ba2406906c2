// An action listed twice by a table with a direct counter, and by the
// action profile of a table with a direct meter.
header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { no_op(); }
action a2() { no_op(); }
table t { reads { h.a : exact; } actions { a1; a2; a1; } }
counter c { type : packets; direct : t; }
action_profile ap { actions { a2; a1; a2; } size : 4; }
table u { reads { h.b : exact; } action_profile : ap; }
meter m { type : packets; direct : u; result : h.b; }
control ingress { apply(t); apply(u); }
