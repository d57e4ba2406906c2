header_type h_t { fields { a : 8; } }
header_type g_t { fields { a : 16; } }
header h_t h;
header h_t other;
header g_t g;
header h_t hs[2];
parser start { extract(h); extract(other); extract(g); return ingress; }
action copy_ok() { copy_header(other, h); }
action copy_types() { copy_header(h, g); }
action push_header() { push(h, 1); }
action pop_header() { pop(g); }
action index_header() { modify_field(h[0].a, 1); }
action copy_stack() { copy_header(hs, h); }
table t { reads { h.a : exact; } actions { copy_ok; copy_types; push_header; pop_header; index_header; copy_stack; } }
control ingress { apply(t); }
