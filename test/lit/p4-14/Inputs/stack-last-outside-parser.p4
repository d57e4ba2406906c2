header_type h_t { fields { a : 8; b : 8; } }
header_type m_t { fields { x : 8; } }
header h_t st[2];
metadata m_t m;
parser start { extract(st[next]); set_metadata(m.x, st[last].a); return ingress; }
action a1() { modify_field(m.x, st[last].b); }
action a2() { add_header(st[next]); }
table t { reads { st[last].a : exact; } actions { a1; a2; } }
control ingress { apply(t); }
