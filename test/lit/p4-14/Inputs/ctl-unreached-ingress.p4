// The parser ends in my_ingress: the control named ingress is never reached.
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return my_ingress; }
control my_ingress { }
control ingress { }
