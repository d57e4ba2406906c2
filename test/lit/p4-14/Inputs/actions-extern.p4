header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
extern_type checker {
    method check(in bit<8> x);
}
extern checker chk;
action act() { chk.check(h.a); }
table t { actions { act; } }
control ingress { apply(t); }
