header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
header_type m_t { fields { x : 8; y : 8; } }
metadata m_t m;
field_list kept { m.x; 5; }
parser start { extract(h); return ingress; }
action a1() { clone_ingress_pkt_to_egress(1, kept); }
table t { actions { a1; } }
control ingress { apply(t); }
