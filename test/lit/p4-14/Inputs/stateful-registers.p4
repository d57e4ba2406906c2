header_type h_t { fields { k : 16; } }
header h_t h;
header_type pair_t { fields { a : 8; b : 8; } }
header_type m_t { fields { x : 32; } }
metadata m_t md;
parser start { extract(h); return ingress; }

register plain { width : 32; instance_count : 64; }
register nowidth { width : 0; instance_count : 4; }
register pairs { layout : pair_t; instance_count : 16; }

action touch() { register_write(plain, h.k, md.x); register_read(md.x, nowidth, 2); }
action other() { register_read(md.x, plain, 1); }
table t { actions { touch; other; } }
control ingress { apply(t); }
