header_type h_t { fields { f : 8; s : 8 (signed); } }
header h_t h;
parser start { extract(h); return ingress; }
action a() { modify_field(h.f, 1); }
table t { actions { a; } }
control ingress { if (h.s + h.f > 1) { apply(t); } }
