header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action ingress() { }
table t { actions { ingress; } }
control ingress { apply(t); }
