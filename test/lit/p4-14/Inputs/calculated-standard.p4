header_type h_t { fields { a : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation c { input { fl; } algorithm : csum16; output_width : 16; }
calculated_field standard_metadata.egress_spec { update c; }
control ingress { }
