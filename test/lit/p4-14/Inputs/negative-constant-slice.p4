header_type h_t { fields { f : 4 (signed); pad : 4; } }
header h_t h;
parser start { extract(h); return ingress; }
action a() { modify_field(h.f, -3, 0x6); }
table t { actions { a; } }
control ingress { apply(t); }
