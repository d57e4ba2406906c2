header_type h_t { fields { a : 8; } }
header h_t h;
blackbox_type bb { attribute w { type : int; } attribute e { type : expression; } method m(); }
blackbox bb inst { w : 3; e : w + 1; }
parser start { extract(h); return ingress; }
action a1() { inst.m(); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
