header_type h_t { fields { a : 8; b : 8; } }
header_type m_t { fields { x : 8; } }
header h_t h;
metadata m_t m;
register r { width : 8; instance_count : 4; }
counter c { type : packets; instance_count : 4; }
field_list fl { h.a; }
field_list_calculation calc { input { fl; } algorithm : crc16; output_width : 16; }
parser start { extract(h); return ingress; }
action added_to() { add_to_field(h, 1); }
action subtracted_from() { subtract_from_field(m, h.a); }
action summed_into() { add(h, h.a, 1); }
action masked_by() { modify_field(h.a, 1, m); }
action shifted_into() { modify_field_with_shift(h, h.a, 1, 0xff); }
action drawn_into() { modify_field_rng_uniform(m, 0, 7); }
action drawn_up_to() { modify_field_rng_uniform(h.a, 0, h); }
action written() { register_write(r, m, 1); register_write(r, 0, h); }
action counted() { count(c, m); }
action hashed() { modify_field_with_hash_based_offset(h.a, h, calc, 16); }
action truncated() { truncate(h); }
action cloned() { clone_ingress_pkt_to_egress(m, fl); }
table t { reads { h.a : exact; } actions { added_to; subtracted_from; summed_into; masked_by; shifted_into; drawn_into; drawn_up_to; written; counted; hashed; truncated; cloned; } }
control ingress { apply(t); }
