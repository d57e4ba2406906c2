header_type h_t { fields { t : 8; } }
header h_t h;
parser start { extract(h); return select(h.t) { 1 : nowhere; default : ingress; } }
control ingress { }
