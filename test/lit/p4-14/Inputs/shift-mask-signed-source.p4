header_type h_t { fields { s : 12 (signed); d : 8; pad : 4; } }
header h_t h;
parser start { extract(h); return ingress; }
action a() { modify_field_with_shift(h.d, h.s, 2, 0x5); }
table t { actions { a; } }
control ingress { apply(t); }
