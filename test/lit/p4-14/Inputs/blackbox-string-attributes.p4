header_type h_t { fields { a : 8; } }
header h_t h;
field_list fl { h.a; }
blackbox_type bb { attribute mode { type : string; } attribute path { type : string; } attribute list { type : string; } attribute hdr { type : string; } method m(); }
blackbox bb inst { mode : fast_path; path : lib.entry; list : fl; hdr : h; }
parser start { extract(h); return ingress; }
action a1() { inst.m(); }
table t1 { actions { a1; } }
control ingress { apply(t1); }
