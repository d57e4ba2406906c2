header_type h_t { fields { f : 8; g : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { }
action a3() { }
action both() { a1(); a3(); }
table t1 { reads { h.f : exact; } actions { a1; both; } }
table t2 { actions { a3; } }
control never { }
control c2 { apply(t2); }
control c { c2(); apply(t1) { hit { c2(); } } }
control ingress { c(); }
