header_type h_t { fields { src : 32; dst : 32; proto : 8; } }
header h_t h;
header_type m_t { fields { nh : 16; } }
metadata m_t md;
parser start { extract(h); return ingress; }

@pragma balanced
field_list flow { h.src; h.dst; h.proto; }
field_list_calculation flow_hash { input { flow; } algorithm : crc16; output_width : 16; }
action_selector sel { selection_key : flow_hash; selection_mode : fair; selection_type : resilient; }
action set_nh(n) { modify_field(md.nh, n); }
action_profile ecmp { actions { set_nh; } size : 128; dynamic_action_selection : sel; }
action_profile simple { actions { set_nh; } size : 64; }
table route { reads { h.dst : lpm; } action_profile : ecmp; }
table local { reads { h.dst : exact; } action_profile : simple; }
control ingress { apply(route); apply(local); }
