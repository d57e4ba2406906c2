// An algorithm v1model does not know.
header_type m_t { fields { idx : 16; } }
metadata m_t m;
parser start { return ingress; }
field_list fl { m.idx; }
field_list_calculation odd { input { fl; } algorithm : my_hash; output_width : 16; }
action unknown() { modify_field_with_hash_based_offset(m.idx, 0, odd, 16); }
table t { actions { unknown; } }
control ingress { apply(t); }
