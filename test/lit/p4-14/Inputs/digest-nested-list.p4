header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list key { h.a; }
field_list report { key; h.b; }
action learn() { generate_digest(1, report); }
table t { reads { h.a : exact; } actions { learn; } }
control ingress { apply(t); }
