// Tables whose attributes name tables: each run sets one pair.
#ifndef U_ATTRIBUTES
#define U_ATTRIBUTES
#endif
#ifndef W_ATTRIBUTES
#define W_ATTRIBUTES
#endif
header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a(x) { modify_field(h.f, x); }
table u { U_ATTRIBUTES actions { a; } }
table w { W_ATTRIBUTES actions { a; } }
control ingress { apply(u); apply(w); }
