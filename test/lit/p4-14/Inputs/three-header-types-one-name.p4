header_type h_t { fields { a : 8; } }
header_type h_t { fields { b : 8; } }
header_type h_t { fields { c : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
control ingress { }
