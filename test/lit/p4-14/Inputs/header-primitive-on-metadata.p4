header_type h_t { fields { a : 8; } }
header_type m_t { fields { x : 8; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
action act() { add_header(m); }
action other() { remove_header(m); }
table t { reads { h.a : exact; } actions { act; other; } }
control ingress { apply(t); }
