header_type h_t { fields { a : 16; c : 16; } }
header h_t h;
field_list fl { h.a; standard_metadata.ingress_port; }
field_list_calculation calc { input { fl; } algorithm : csum16; output_width : 16; }
calculated_field h.c { update calc; }
parser start { extract(h); return ingress; }
control ingress { }
