header_type h_t { fields { a : 8; } }
header h_t h;
header_type m_t { fields { y : 16; } }
metadata m_t m;
parser start { extract(h); return ingress; }
action add_amount(amount, f) { add_to_field(f, amount); }
action outer() { add_amount(1, m.y); }
table t1 { reads { h.a : exact; } actions { outer; } }
control ingress { apply(t1); }
