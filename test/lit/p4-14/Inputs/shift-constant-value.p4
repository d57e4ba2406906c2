header_type h_t { fields { a : 8; b : 8; c : 4; } }
header h_t h;
header_type m_t { fields { x : 16; } }
metadata m_t m;
parser start { extract(h); return ingress; }
action a1() { modify_field(m.x, 1 << h.c); modify_field(m.x, 0x80 >> h.c); }
table t { actions { a1; } }
control ingress {
    if ((16'1 << h.c) == 64) { apply(t); }
    if (((h.a + h.b) >> 5) == 3) { apply(t); }
}
