header_type t { fields { a : 8; } }
header t h;
blackbox_type bb { attribute t { type : int; } attribute h { type : int; } method m(); }
blackbox bb inst { t : 3; }
parser start { extract(h); return ingress; }
action a1() { inst.m(); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
