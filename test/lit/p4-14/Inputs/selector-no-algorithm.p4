// An action selector whose calculation names no algorithm.
header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation ck { input { fl; } output_width : 8; }
action_selector sel { selection_key : ck; }
action set(p) { modify_field(h.a, p); }
action_profile prof { actions { set; } dynamic_action_selection : sel; }
table t { reads { h.a : exact; } action_profile : prof; }
control ingress { apply(t); }
