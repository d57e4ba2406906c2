header_type h_t { fields { f : 8; c : 2; } }
header h_t h;
parser start { extract(h); return ingress; }
counter hits { type : packets; }
meter rate { type : bytes; }
register last { width : 8; }
register per_entry { width : 8; direct : t; }
action a() { count(hits, 1); execute_meter(rate, 0, h.c); register_write(last, 0, h.f); }
action b() { register_read(h.f, per_entry, 0); }
table t { reads { h.f : exact; } actions { a; b; } }
control ingress { apply(t); }
