header h_t h;
header_type h_t { fields { f : 8; } }
parser start { return ingress; }
control ingress { }
