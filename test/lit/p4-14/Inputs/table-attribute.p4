header_type h_t { fields { a : 8; } }
header h_t h;
blackbox_type bb { attribute tbl { type : table; } attribute n { type : int; } method m(); }
blackbox bb inst { tbl : t1; n : 3; }
parser start { extract(h); return ingress; }
action a1() { inst.m(); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
