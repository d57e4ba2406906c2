header_type h_t { fields { f : 8 (signed); } }
header h_t h;
action a() { }
table t { reads { h.f mask 0xF0 : ternary; } actions { a; } }
parser start { extract(h); return ingress; }
control ingress { apply(t); }
