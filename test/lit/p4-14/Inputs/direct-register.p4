// A register bound to a table: it becomes a register of 0 cells, where
// the write to index 0 does nothing.
header_type h_t { fields { a : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
register r { width : 8; direct : t; }
action a1() { register_write(r, 0, 5); }
table t { reads { h.a : exact; } actions { a1; } }
control ingress { apply(t); }
