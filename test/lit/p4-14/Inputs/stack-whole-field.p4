header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
header h_t st[2];
parser start { extract(h); return ingress; }
action a1() { modify_field(st.a, 1); }
table t { reads { h.a : exact; } actions { a1; } }
control ingress { if (st.b == 2) { apply(t); } }
