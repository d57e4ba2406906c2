header_type h_t { fields { f : 8; } }
header h_t h;
field_list fl { h.f; latest.x; }
action a() { generate_digest(1, fl); }
table t { actions { a; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
