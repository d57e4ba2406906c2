// Controls named like an action and like a stateful primitive, called
// from a control body.
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action foo() { modify_field(h.f, 1); }
table t { actions { foo; } }
table u { actions { foo; } }
control foo { apply(t); }
control register_read { apply(u); }
control ingress { foo(); if (h.f == 1) { register_read(); } }
