header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return select(0) { default : ingress; } }
control ingress { }
