header_type h_t { fields { switch : 8; table : 8; key : 8; bool : 8; switch_0 : 8; } }
header h_t h;
header h_t switch;
field_list bool { h.switch; h.table; }
field_list_calculation c { input { bool; } algorithm : crc16; output_width : 16; }
parser start { extract(h); extract(switch); return ingress; }
action a1(enum) { modify_field(h.switch, enum); modify_field(h.key, switch.table); modify_field_with_hash_based_offset(h.bool, 0, c, 16); }
action a2() { resubmit(bool); }
table t1 { reads { h.switch : exact; switch.key : exact; } actions { a1; a2; } }
control ingress { apply(t1); }
