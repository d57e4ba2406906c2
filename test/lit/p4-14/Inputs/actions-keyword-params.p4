header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action n(state, state_0, x) { modify_field(h.a, state); modify_field(h.b, state_0); inner(x); }
action inner(enum) { modify_field(h.b, enum); }
table t { reads { h.a : exact; } actions { n; } }
control ingress { apply(t); }
