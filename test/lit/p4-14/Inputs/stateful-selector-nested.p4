header_type addr_t { fields { src : 32; dst : 32; } }
header_type ports_t { fields { sport : 16; dport : 16; } }
header addr_t a;
header ports_t p;
header_type m_t { fields { nh : 16; } }
metadata m_t md;
parser start { extract(a); extract(p); return ingress; }

field_list addrs { a.src; a.dst; }
field_list flow { addrs; p; }
field_list_calculation flow_hash { input { flow; } algorithm : crc32; output_width : 16; }
action_selector sel { selection_key : flow_hash; }
action set_nh(n) { modify_field(md.nh, n); }
action_profile ecmp { actions { set_nh; } size : 128; dynamic_action_selection : sel; }
table route { reads { a.dst : lpm; } action_profile : ecmp; }
control ingress { apply(route); }
