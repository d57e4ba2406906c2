header_type h_t { fields { idx : 16; v : 8; s : 16; } }
header h_t h;
header_type m_t { fields { color : 2; wide : 32; } }
metadata m_t md;
parser start { extract(h); return ingress; }

counter cnt { type : packets; instance_count : 1024; }
counter one { type : bytes; instance_count : 1; min_width : 0; }
counter both { type : packets_and_bytes; instance_count : 2; min_width : 8; max_width : 32; }
meter mtr { type : bytes; instance_count : 16; }
register rs { width : 16; instance_count : 8; attributes : signed; }
register ru { width : 32; instance_count : 1024; }

action use_all() {
    count(cnt, h.idx);
    count(one, 0);
    count(both, 1);
    execute_meter(mtr, 3, md.color);
    register_read(md.wide, ru, 7);
    register_write(ru, h.idx, h.s);
    register_write(rs, h.idx, h.v);
}
table t { actions { use_all; } }
control ingress { apply(t); }
