header_type h_t { fields { a : 8; b : 16; } }
header h_t h;
field_list fl { h.a; h.b; }
parser start { extract(h); return ingress; }
action copied() { modify_field(h.a, fl); }
action summed() { add(h.b, h.b, fl); }
action masked() { bit_and(h.a, fl, 3); }
action shifted() { shift_left(h.b, fl, 1); }
action written() { modify_field(fl, 1); }
table t { reads { h.a : exact; } actions { copied; summed; masked; shifted; written; } }
control ingress { apply(t); }
