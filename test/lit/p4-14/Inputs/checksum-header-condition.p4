// A calculated field updated under a condition that is no boolean.
header_type h_t { fields { a : 8; c : 16; } }
header h_t h;
field_list fl { h.a; }
field_list_calculation ck { input { fl; } algorithm : csum16; output_width : 16; }
calculated_field h.c { update ck if (h); }
parser start { extract(h); return ingress; }
control ingress { }
