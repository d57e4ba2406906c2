header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
extern_type T {
    attribute a { type : int; }
    method m(in bit<8> x);
}
extern_type O {
    method n(in bit<8> x);
}
extern T t_inst { a : 3; }
extern O o_inst;
action go() { t_inst.m(h.f); o_inst.n(h.f); }
table t { actions { go; } }
control ingress { apply(t); }
control egress { }
