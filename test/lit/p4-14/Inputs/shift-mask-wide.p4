header_type m_t { fields { a : 8; b : 16; s : 8 (signed); c : 8; } }
metadata m_t m;
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action whole() { modify_field_with_shift(m.a, m.b, 1, 0xffff); }
action signed_field() { modify_field_with_shift(m.s, m.b, 2, 0x1ff); }
action two_runs() { modify_field_with_shift(m.c, m.b, 3, 0xf00f); }
table t { actions { whole; signed_field; two_runs; } }
control ingress { apply(t); }
