header_type eth_t { fields { dst : 48; src : 48; etype : 16; } }
header eth_t eth;
header_type m_t { fields { x : 8; y : 16; } }
metadata m_t m;
parser start { extract(eth); return ingress; }
action a1() { modify_field(m.x, current(0, 8)); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
