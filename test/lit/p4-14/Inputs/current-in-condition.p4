header_type h_t { fields { a : 8; c : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation hc { input { fl; } algorithm : csum16; output_width : 16; }
calculated_field h.c { update hc if (current(0, 8) == 1); }
action a1() { no_op(); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
