header_type h_t { fields { a : 8; } }
header h_t h;
header_type m_t { fields { color : 2; v : 32; } }
metadata m_t md;
register r { width : 32; instance_count : 8; }
counter c { type : packets; instance_count : 10; }
meter mt { type : packets; instance_count : 4; }
parser start { extract(h); return ingress; }
action last() { register_write(r, 7, 5); register_read(md.v, r, 7); count(c, 9); execute_meter(mt, 3, md.color); }
action past() { register_write(r, 8, 5); register_read(md.v, r, 9); count(c, 12); execute_meter(mt, 4, md.color); }
table t1 { actions { last; past; } }
control ingress { apply(t1); }
