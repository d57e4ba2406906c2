header_type h_t { fields { t : 16; } }
header h_t h;
parser start { extract(h); return select(h.t, current(0, 0)) { default : ingress; } }
control ingress { }
