header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
extern_type my_ext {
    attribute w { type: int; }
}
extern my_ext e { w : e; }
extern my_ext f { w : g; }
extern my_ext g { w : f; }
extern my_ext k { w : 3; }
extern my_ext l { w : k; }
action noop() { }
table t { reads { h.a : exact; } actions { noop; } }
control ingress { apply(t); }
