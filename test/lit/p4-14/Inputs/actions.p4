header_type h_t { fields { a : 8; b : 8; c : 16; } }
header h_t h;
parser start { extract(h); return ingress; }
action empty() { }
action inner(x, y) { modify_field(x, y); }
action outer(v) { inner(h.a, v); inner(h.b, 7); }
action loner(x, y) { modify_field(h.a, x); modify_field(h.b, y); }
action unused(p) { modify_field(h.c, 1); }
action drop() { no_op(); }
action dropper() { drop(); }
table t { actions { empty; outer; loner; unused; dropper; } }
control ingress { apply(t); }
