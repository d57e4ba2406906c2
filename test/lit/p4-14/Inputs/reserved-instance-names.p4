header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
header h_t standard_metadata;
metadata h_t egress;
parser start { extract(h); return ingress; }
control ingress { }
