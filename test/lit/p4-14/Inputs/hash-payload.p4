// Hashes over lists that take in the payload, directly or through a named
// list, and a digest of one: v1model hashes and sends fields only, so each
// use warns.
header_type h_t { fields { a : 16; b : 16; } }
header h_t h;
header_type m_t { fields { x : 16; nh : 16; } }
metadata m_t md;
parser start { extract(h); return ingress; }
field_list body { h.b; payload; }
field_list flow { h.a; body; }
field_list_calculation direct { input { body; } algorithm : crc16; output_width : 16; }
field_list_calculation named { input { flow; } algorithm : crc16; output_width : 16; }
action_selector sel { selection_key : named; }
action set_nh(n) { modify_field(md.nh, n); }
action_profile ecmp { actions { set_nh; } size : 128; dynamic_action_selection : sel; }
action spread() { modify_field_with_hash_based_offset(md.x, 0, direct, 65536); }
table route { reads { h.a : exact; } action_profile : ecmp; }
table t { actions { spread; } }
control ingress { apply(route); apply(t); apply(learning); }
action learn() { generate_digest(1, body); }
table learning { actions { learn; } }
