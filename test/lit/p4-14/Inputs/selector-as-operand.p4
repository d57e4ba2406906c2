header_type h_t { fields { a : 8; } }
header h_t h;
field_list fl { h.a; }
field_list_calculation c { input { fl; } algorithm : crc16; output_width : 16; }
action_selector sel { selection_key : c; }
action a(p) { modify_field(h.a, sel); }
action_profile ap { actions { a; } dynamic_action_selection : sel; }
table t { reads { h.a : exact; } action_profile : ap; }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
