header_type h_t { fields { len : 8; data : *; } length : len; max_length : 300000000; }
header h_t h;
parser start { extract(h); return ingress; }
control ingress { }
