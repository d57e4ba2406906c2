// A blackbox instance setting an attribute its type does not have.
header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
blackbox_type bt { method m(); }
blackbox bt inst { nope : 3; }
action a1() { inst.m(); }
table t { actions { a1; } }
control ingress { apply(t); }
