header_type h_t { fields { a : 8; } }
header h_t h;
register r { width : 8; direct : missing; }
parser start { extract(h); return ingress; }
action act() { modify_field(h.a, 0); }
table t { reads { h.a : exact; } actions { act; } }
control ingress { apply(t); }
