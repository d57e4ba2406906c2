header_type h_t { fields { a : 8; c : 4; } }
header h_t h;
header_type m_t { fields { x : 16; } }
metadata m_t m;
register r { width : 16; instance_count : 4; }
register s { width : 8; instance_count : 4; attributes : signed; }
field_list fl { h.a; }
field_list_calculation hc { input { fl; } algorithm : crc16; output_width : 16; }
parser start { extract(h); return ingress; }
action set(p) { no_op(); }
action a1() {
    register_write(r, 0, 1 << h.c);
    register_write(r, 1, (1 << h.c) + 1);
    register_write(s, 0, 1 << h.c);
    modify_field_with_hash_based_offset(m.x, 1 << h.c, hc, 1 << h.c);
    set(1 << h.c);
}
table t { actions { a1; set; } }
control ingress { apply(t); }
