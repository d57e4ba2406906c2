header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1(x) { modify_field(h.a, x); }
action a2() { a1(1, 2); }
action a3() { a1(); }
table t { reads { h.a : exact; } actions { a2; a3; } }
control ingress { apply(t); }
