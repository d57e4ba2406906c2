header_type h_t { fields { f : 8; g : 16; } }
header h_t h;
parser start { extract(h); return select(h) { 1 : ingress; default : ingress; } }
control ingress { }
