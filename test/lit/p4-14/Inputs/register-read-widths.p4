header_type h_t { fields { a : 8; } }
header h_t h;
header_type m_t { fields { wide : 32; same : 16; narrow : 4; } }
metadata m_t m;
register r { width : 16; instance_count : 4; }
register s { width : 16; instance_count : 4; attributes : signed; }
parser start { extract(h); return ingress; }
action a1() {
    register_read(m.wide, r, 0);
    register_read(m.same, r, 1);
    register_read(m.narrow, r, 2);
    register_read(m.wide, s, 3);
}
table t1 { actions { a1; } }
control ingress { apply(t1); }
