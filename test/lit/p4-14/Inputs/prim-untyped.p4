// A destination whose type nothing tells: errors at the call, no cast to an unknown type.
header_type h_t { fields { a : 8; b : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1(x, y) { modify_field_from_rng(x, 4, y); }
table t { reads { h.a : exact; } actions { a1; } }
control ingress { apply(t); }
