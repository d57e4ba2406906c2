header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h[next]); return ingress; }
action nop() { }
table t { reads { h.a : exact; } actions { nop; } }
control ingress { apply(t); }
