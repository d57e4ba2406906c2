header_type h_t { fields { a : 8; } }
header h_t h;
header h_t g;
header h_t k;
parser start { extract(h); return select(h.a) { 1 : accept; 2 : reject; default : ingress; } }
parser accept { extract(g); return ingress; }
parser reject { extract(k); return ingress; }
action act() { modify_field(h.a, 1); }
table t { actions { act; } }
control ingress { apply(t); }
control egress { }
