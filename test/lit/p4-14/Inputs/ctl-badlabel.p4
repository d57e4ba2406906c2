header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { }
action a2() { }
table t { actions { a1; } }
control ingress { apply(t) { a2 { } a1 { } } }
control egress { }
