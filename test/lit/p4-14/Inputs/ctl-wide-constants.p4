header_type h_t { fields { a : 8; b : 16; d : 4; s : 8 (signed); } }
header h_t h;
parser start { extract(h); return ingress; }
action mark() { modify_field(h.a, 1); }
table t1 { actions { mark; } }
table t2 { actions { mark; } }
table t3 { actions { mark; } }
table t4 { actions { mark; } }
table t5 { actions { mark; } }
table t6 { actions { mark; } }
control ingress {
    if (h.a > 300) { apply(t1); }
    if (256 > h.a) { apply(t2); }
    if (h.d == 16) { apply(t3); }
    if (h.a + h.b > 70000) { apply(t4); }
    if (h.s < 128) { apply(t5); }
    if (h.a == 255) { apply(t6); }
}
control egress { }
