// An argument another action passes only a literal: no width to infer.
header_type h_t { fields { a : 8; b : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action inner(x) { no_op(); }
action outer() { inner(5); }
table t { reads { h.a : exact; } actions { outer; } }
control ingress { apply(t); }
