// A table attribute naming the table it belongs to.
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a() { }
table t {
    colour : t;
    actions { a; }
}
control ingress { apply(t); }
