header_type h_t { fields { t : 16; } }
header h_t h;
parser start { return select(latest.t) { default : ingress; } }
control ingress { }
