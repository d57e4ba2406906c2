header_type h_t { fields { a : 8; } }
header h_t hs[2];
parser start { extract(hs); return ingress; }
control ingress { }
