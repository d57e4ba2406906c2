header_type h_t { fields { k : 16; v : 8; } }
header h_t h;
header_type m_t { fields { color : 2; seen : 8; } }
metadata m_t md;
parser start { extract(h); return ingress; }

action set_v(x) { modify_field(h.v, x); }
action plain() { modify_field(md.seen, 1); }
table t1 { reads { h.k : exact; } actions { set_v; plain; } default_action : plain; }
table t2 { reads { h.k : ternary; } actions { set_v; } }
table t3 { actions { plain; } }
counter c1 { type : packets; direct : t1; }
counter c2 { type : bytes; direct : t2; min_width : 32; }
meter m3 { type : packets; direct : t3; result : md.color; pre_color : md.seen; }
control ingress { apply(t1); apply(t2); apply(t3); }
