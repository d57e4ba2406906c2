header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return select(h.a, valid(h)) { 0x101 : ingress; default : ingress; } }
control ingress { }
