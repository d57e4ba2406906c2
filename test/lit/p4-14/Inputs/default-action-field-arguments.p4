// Default actions given a field, a header, standard metadata and a counter as
// arguments.
header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action seta(p) { modify_field(h.a, p); }
action setb(p, q) { modify_field(h.a, p); modify_field(h.b, q); }
counter c { type : packets; instance_count : 4; }
action cnt(i) { count(c, i); }
table t { actions { seta; } default_action : seta(h.b); }
table u { actions { seta; } default_action : seta(h); }
table v { actions { setb; } default_action : setb(1, standard_metadata.ingress_port); }
table w { actions { cnt; } default_action : cnt(c); }
control ingress { apply(t); apply(u); apply(v); apply(w); }
