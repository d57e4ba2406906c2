header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action divided() { modify_field(h.a, h.b / 0); }
action remainder() { modify_field(h.a, h.b % 0); }
action nonzero() { modify_field(h.a, h.b % 3); }
table t { reads { h.a : exact; } actions { divided; remainder; nonzero; } }
control ingress { apply(t); }
