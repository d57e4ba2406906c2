header_type h_t { fields { a : 8; } }
header h_t h;
parser start { set_metadata(h, 1); extract(h); return ingress; }
control ingress { }
