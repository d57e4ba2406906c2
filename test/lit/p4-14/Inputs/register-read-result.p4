header_type h_t { fields { k : 16; } }
header h_t h;
header_type m_t { fields { v : 8; } }
metadata m_t md;
parser start { extract(h); return ingress; }
register r { width : 8; instance_count : 4; }
action to_header() { register_read(h, r, 1); }
action to_metadata() { register_read(md, r, 2); }
action to_field() { register_read(md.v, r, 0); }
table t { actions { to_header; to_metadata; to_field; } }
control ingress { apply(t); }
