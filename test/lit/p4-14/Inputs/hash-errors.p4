// Hashes whose calculation cannot give a hash call.
header_type h_t { fields { a : 32; } }
header_type m_t { fields { idx : 16; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
field_list fl { h.a; }
field_list_calculation no_width { input { fl; } algorithm : crc16; }
field_list_calculation no_algorithm { input { fl; } output_width : 16; }
action a1() { modify_field_with_hash_based_offset(m.idx, 0, no_width, 16); }
action a2() { modify_field_with_hash_based_offset(m.idx, 0, no_algorithm, 16); }
action a3() { modify_field_with_hash_based_offset(m.idx, 0, fl, 16); }
table t { actions { a1; a2; a3; } }
control ingress { apply(t); }
