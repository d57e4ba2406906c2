header_type h_t { fields { a : 8; } }
header h_t h;
parser start { return p2; }
parser p2 { return start; }
control ingress { }
