header_type t { fields { f : 8; } }
header t h;
field_list fl { h.f; }
counter c { type : packets; instance_count : 16; }
register r { width : 8; instance_count : 16; }
action a() { no_op(); }
action cnt() { count(tab, 1); }
table tab { actions { a; cnt; } }
table shared { actions { a; } }
control ingress { a(); if (r == 1) { apply(shared); } if (c == 2) { } apply(tab); }
control egress { apply(shared); count(); }
