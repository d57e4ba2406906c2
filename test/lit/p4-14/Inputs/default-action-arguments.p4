// A default action given one argument too many.
header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1(p) { modify_field(h.a, p); }
table t { reads { h.a : exact; } actions { a1; } default_action : a1(1, 2); }
control ingress { apply(t); }
