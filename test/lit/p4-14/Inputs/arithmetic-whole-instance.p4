header_type h_t { fields { a : 8; b : 8; } }
header_type m_t { fields { x : 8; } }
header h_t h;
metadata m_t m;
parser start { extract(h); return ingress; }
action added() { add_to_field(h.a, h); }
action subtracted() { subtract_from_field(h.a, m); }
action summed() { add(h.a, h.b, h); }
action masked() { bit_and(h.a, m, 1); }
action shifted() { shift_left(h, h.a, 1); }
table t { reads { h.a : exact; } actions { added; subtracted; summed; masked; shifted; } }
control ingress { apply(t); }
