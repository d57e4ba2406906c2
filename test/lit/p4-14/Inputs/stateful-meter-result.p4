header_type h_t { fields { k : 16; } }
header h_t h;
header h_t hs[2];
header_type m_t { fields { color : 2; } }
metadata m_t md;
parser start { extract(h); return ingress; }
meter mtr { type : bytes; instance_count : 4; }
action to_header() { execute_meter(mtr, 1, h); }
action to_metadata() { execute_meter(mtr, 2, md); }
action to_stack() { execute_meter(mtr, 3, hs); }
action to_field() { execute_meter(mtr, 0, md.color); }
table t { actions { to_header; to_metadata; to_stack; to_field; } }
control ingress { apply(t); }
