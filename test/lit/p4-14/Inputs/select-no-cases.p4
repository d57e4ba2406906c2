header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return select(h.a) { } }
parser p2 { return ingress; }
control ingress { }
