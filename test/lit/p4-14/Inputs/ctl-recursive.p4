header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
control ingress { c1(); }
control c1 { c2(); }
control c2 { c1(); }
