header_type h_t { fields { a : 8; } }
header h_t h;
blackbox_type bb { attribute blk { type : block; } attribute e { type : expression; expression_local_variables { x } } attribute s { type : expression; } attribute n { type : int; } method m(); }
blackbox bb inst { blk : ingress; e : x + 1; s : pstart; n : 3; }
parser start { extract(h); return pstart; }
parser pstart { return ingress; }
action a1() { inst.m(); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
