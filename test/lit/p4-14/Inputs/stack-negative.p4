header_type h_t { fields { a : 8; } }
header h_t s[-3];
parser start { extract(s[0]); return ingress; }
control ingress { }
