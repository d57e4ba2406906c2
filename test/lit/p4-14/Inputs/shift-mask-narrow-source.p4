header_type h_t { fields { d : 16; s : 4; pad : 4; } }
header h_t h;
parser start { extract(h); return ingress; }
action a() { modify_field_with_shift(h.d, h.s, 1, 0xff00); }
table t { actions { a; } }
control ingress { apply(t); }
