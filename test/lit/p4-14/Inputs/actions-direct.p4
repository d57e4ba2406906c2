header_type h_t { fields { a : 8; b : 8; c : 16; } }
header_type m_t { fields { color : 8; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
action plain() { modify_field(h.a, 1); }
counter hits { type : packets; direct : metered; }
meter rate { type : bytes; direct : metered; result : m.color; }
table metered { reads { h.a : exact; } actions { plain; } }
control ingress { apply(metered); }
