header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return select(current(2147483647, 1)) { default : ingress; } }
control ingress { }
