header_type h_t { fields { a : 8; b : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation c { input { fl; } algorithm : crc16; output_width : 100000; }
action a1() { modify_field_with_hash_based_offset(h.b, 0, c, 16); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
