header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
field_list fl { h.a; set_b; }
field_list_calculation hc { input { fl; } algorithm : crc16; output_width : 16; }
parser start { extract(h); return ingress; }
action set_b() { modify_field_with_hash_based_offset(h.b, 0, hc, 256); }
table t { actions { set_b; } }
control ingress { apply(t); }
