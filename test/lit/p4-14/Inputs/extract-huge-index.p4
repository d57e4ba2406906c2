header_type h_t { fields { f : 8; } }
header h_t h[2];
parser start { extract(h[2147483648]); return ingress; }
control ingress { }
