header_type h_t { fields { len : 8; t : *; } length : len; max_length : 16; }
header h_t h;
parser start { extract(h); return select(h.t) { 1 : ingress; default : ingress; } }
control ingress { }
