// Signed fields where the conversion casts to an unsigned type of another
// width: a hash base and size, a digest receiver, random bounds.
header_type m_t { fields { s : 8 (signed); b : 16; w : 32 (signed); } }
metadata m_t m;
header_type h_t { fields { f : 8; } }
header h_t h;
field_list fl { h.f; }
field_list_calculation c16 { input { fl; } algorithm : crc16; output_width : 16; }
parser start { extract(h); return ingress; }
action hashed() { modify_field_with_hash_based_offset(m.b, m.s, c16, m.s); }
action digested() { generate_digest(m.s, fl); }
action drawn() { modify_field_rng_uniform(m.b, m.s, 5); }
action drawn_signed() { modify_field_rng_uniform(m.w, m.b, m.s); }
table t { actions { hashed; digested; drawn; drawn_signed; } }
control ingress { apply(t); }
