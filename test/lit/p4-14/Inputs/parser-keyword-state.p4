header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return select(h.a) { 1 : enum; default : ingress; } }
parser enum { return ingress; }
action n() { }
table t { actions { n; } }
control ingress { apply(t); }
