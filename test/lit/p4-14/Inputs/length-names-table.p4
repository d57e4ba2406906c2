header_type h_t { fields { f : 8; } }
header_type m_t { fields { } length : t; }
header h_t h;
metadata m_t m;
table t { reads { h.f : exact; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
