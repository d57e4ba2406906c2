header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action ping() { pong(); }
action pong() { modify_field(h.f, 2); ping(); }
table t2 { actions { ping; } }
control ingress { apply(t2); }
