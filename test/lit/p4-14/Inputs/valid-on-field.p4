// A field matched as valid (its header's validity), and valid() of a field.
header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { no_op(); }
table t { reads { h.a : valid; h.b : exact; } actions { a1; } }
table t2 { actions { a1; } }
control ingress { apply(t); if (valid(h.b)) { apply(t2); } }
