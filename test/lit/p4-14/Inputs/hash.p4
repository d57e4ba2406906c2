// A hash over a field list, stored in metadata.
header_type h_t { fields { a : 32; b : 16; } }
header_type m_t { fields { idx : 16; wide : 32; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
field_list fl { h.a; h.b; }
field_list second { m.wide; }
field_list_calculation c16 { input { fl; } algorithm : crc16; output_width : 16; }
field_list_calculation merged { input { fl; second; } algorithm : csum16_udp; output_width : 32; }
field_list_calculation several { input { fl; } algorithm { crc32; crc16; } output_width : 16; }
action hash16() { modify_field_with_hash_based_offset(m.idx, 16, c16, 1024); }
action hash32() { modify_field_with_hash_based_offset(m.wide, 0, merged, 65536); }
action first() { modify_field_with_hash_based_offset(m.idx, 0, several, 16); }
table t { actions { hash16; hash32; first; } }
control ingress { apply(t); }
